// The positions module over the edition's main window logged on to the
// simulated market, with the what-if accounts of the first firm loaded: the
// margin calls, the pool account, the full-covered account. Rows a test adds
// to the session's tables stay until the session ends with the test.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "edition/edition_main.h"
#include "edition_test_text.h"
#include "edition/positions_module.h"
#include "forms/forms_test_helpers.h"
#include "main_window_test_kit.h"
#include "marketdata/description/security_math.h"
#include "risk/risk_consts.h"
#include "rtl/exceptions.h"
#include "table/record.h"
#include "table/table.h"

namespace edition::whatiftest {

using edition::test::S;

inline constexpr const char* kFirm = "MC0001000000";
inline constexpr const char* kMarginCall = "SIMBANKWI1";
inline constexpr const char* kMarginCallActive = "SIMBANKWI2";
inline constexpr const char* kPool = "SIMBANKWI3";
inline constexpr const char* kFullCovered = "SIMBANKWI4";

// The text an ELackOfData carries, or "" when the call succeeds.
template <class F>
QString LackOfData(F&& Call) {
  try {
    Call();
  } catch (const risk::ELackOfData& e) {
    return e.Message();
  }
  return QString();
}

class WhatIfSession : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    module = std::make_unique<TmdlPositions>();
    module->CompleteCreation();
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    kit.Start();
    ASSERT_TRUE(kit.Logon());
    Manager()->LoadTableAndRefresh(S("SETTLECODES"), nullptr, true, nullptr);
    rtl::Ref<risk::IPositionFutures> loads = module->GetPositionLoader()->LoadPositions(S(kFirm), false);
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      return loads->Ready() && Row("POSITIONS", {kFirm, "SUR", "MCOT", kPool}) &&
             Row("BANKACC", {kFullCovered}) && Row("TRDACC", {"SIMTAWI4000U", kFirm}) &&
             Row("ACCOUNT_BALANCE", {kFirm, "SIMA", "SIMTAWI4000U"}) && Row("ASSETS", {"SIMA"}) &&
             Row("SETTLECODES", {"Y0"}) && Table("ORDERS") &&
             Row("SECURITIES", {"SMST", "SIMA"});
    }));
  }
  void TearDown() override {
    kit.Finish();
    module.reset();
  }
  connection::TIvraManager* Manager() { return kit.Window->IvraManagerObject(); }
  table::TVyxTable* Table(const char* Name) { return Manager()->FindVyxTable(S(Name)); }
  table::TVyxRecord* Row(const char* Name, std::initializer_list<const char*> Key) {
    table::TVyxTable* t = Table(Name);
    if (!t) return nullptr;
    std::vector<rtl::Variant> key;
    for (const char* k : Key) key.push_back(S(k));
    return t->Records()->Find(key);
  }
  table::TVyxRecord* AddRow(const char* TableName, const std::vector<std::pair<const char*, rtl::Variant>>& Values) {
    table::TVyxTable* table = Table(TableName);
    table::TVyxRecord* row = table->NewRow(true);
    for (const auto& [name, value] : Values) row->SetDataN(S(name), value);
    table->Records()->Add(row);
    return row;
  }
  rtl::TDateTime Today() { return Manager()->TradeSessionDate(); }
  // An active purchase of SIMA on the pool account, settled today through
  // central clearing; Benchmark empty for none.
  void AddActiveOrder(int64_t OrderNo, int64_t Balance, const char* Benchmark = "") {
    AddRow("ORDERS", {{"ORDERNO", OrderNo},
                      {"STATUS", S("O")},
                      {"BUYSELL", S("B")},
                      {"SECBOARD", S("SMST")},
                      {"SECCODE", S("SIMA")},
                      {"PRICE", 100.0},
                      {"QUANTITY", Balance},
                      {"BALANCE", Balance},
                      {"ACCOUNT", S("SIMTAWI30001")},
                      {"FIRMID", S(kFirm)},
                      {"BANKACCID", S(kPool)},
                      {"SETTLECODE", S("Y0")},
                      {"SETTLEDATE", Today()},
                      {"BENCHMARK", *Benchmark ? rtl::Variant(S(Benchmark)) : rtl::Variant::Null()}});
  }

  std::unique_ptr<TmdlPositions> module;
  mwtest::MainWindowKit kit;
};

}  // namespace edition::whatiftest
