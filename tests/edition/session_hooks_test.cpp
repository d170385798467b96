// The main window's session hooks by the user's firm: the entries a session
// offers per kind of firm, the REPO-auction firm's deal column, a corporate
// firm's treasury filters and the securities' inaccurate-bond flags over
// small stores of the test's own; the treasury role in the merged role
// document; and, logged on to the simulated trading system as a federal
// treasury's corporate dealer, the role, its customisation, the accounts
// loaded and the entries offered.
#include "edition/session_hooks.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "controls/actions/display_actions.h"
#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "edition/edition_texts.h"
#include "edition/kv_formatters.h"
#include "edition/positions_module.h"
#include "edition/reports_kv.h"
#include "edition_program_kit.h"
#include "edition_test_text.h"
#include "forms/forms_test_helpers.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/user_documents.h"
#include "main_window_test_kit.h"
#include "marketdata/config/config_resources.h"
#include "marketdata/description/security_math.h"
#include "positions_double.h"
#include "reference_tables.h"
#include "rtl/xml_document.h"
#include "shell/ui_customizer.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/signals.h"

namespace edition {
namespace {

using mdtest::AddRow;
using mdtest::AddTable;
using test::S;

// Browse actions by name over tables of the test's choosing, as the main
// window finds its own.
class Windows {
public:
  // Brings up the forms application before Show creates Qt actions.
  Windows() { EnsureFormsApplication(); }
  void Show(const char* Window, const char* Table) {
    // Showing the same name again replaces the stored action and destroys the earlier one, so
    // pointers the finder gave out for it are no longer valid.
    auto& action = fActions[S(Window)];
    action = std::make_unique<controls::TVyxBrowseAction>();
    action->setObjectName(S(Window));
    // The table's name is the link from a window to its data. Several windows may name one table,
    // and the table need not exist in the store.
    action->SetTable(S(Table));
  }
  // The finder keeps a pointer to this object and looks names up when called, so it must not
  // outlive the object, but it does see windows shown later. A name that was not shown gives null.
  TActionFinder Finder() {
    return [this](const QString& Name) -> QAction* {
      auto it = fActions.find(Name);
      return it == fActions.end() ? nullptr : it->second.get();
    };
  }

private:
  // Owns the actions; the finder hands out plain pointers that stay valid until the entry is
  // replaced or this object goes.
  std::map<QString, std::unique_ptr<controls::TVyxBrowseAction>> fActions;
};

// The result points into List, so it is good only while that vector lives unchanged. A missing
// name gives null, and the tests dereference the result at once, so the names they ask for must be
// listed whether the entry is present or not.
const TActionPresence* Entry(const std::vector<TActionPresence>& List, const char* Name) {
  for (const TActionPresence& entry : List)
    if (entry.Name == QLatin1String(Name)) return &entry;
  return nullptr;
}

TEST(SessionHooks, TheFirmDecidesTheAuctionTreasuryAndMoneyMarketEntries) {
  struct Case {
    const char* firm;
    TSessionFirm facts;
    bool auctionPacket, fkOrderLimits, moneyMarketAuctions;
  };
  // The facts are given by position; the cases read them as corporate, treasury, federal treasury
  // and REPO-auction firm. The auction packet follows the fourth and the order limits the third,
  // corporate or not. The money-market entry is missing only for a corporate firm that is no
  // treasury: {true, false, false, false} loses it, {true, true, false, false} has it.
  const Case cases[] = {
      {"member", {}, false, false, true},
      {"REPO-auction firm", {false, false, false, true}, true, false, true},
      {"corporate", {true, false, false, false}, false, false, false},
      {"corporate city treasury", {true, true, false, false}, false, false, true},
      {"corporate federal treasury", {true, true, true, false}, false, true, true},
      {"federal treasury, not corporate", {false, true, true, false}, false, true, true},
  };
  for (const Case& c : cases) {
    // Everything but the firm keeps its default, so a difference between two cases comes from the
    // firm alone.
    TPresenceFacts facts;
    facts.Firm = c.facts;
    const std::vector<TActionPresence> list = EditionActionPresence(facts);
    EXPECT_EQ(Entry(list, "AuctionPacket")->Present, c.auctionPacket) << c.firm;
    EXPECT_EQ(Entry(list, "FkOrderLimits")->Present, c.fkOrderLimits) << c.firm;
    EXPECT_EQ(Entry(list, "AuctStatsMoneyMarket")->Present, c.moneyMarketAuctions) << c.firm;
  }
  // The role is replaced only when the firm is both corporate and a federal treasury; the next two
  // lines each take one of the two conditions away.
  EXPECT_TRUE(OverridesTreasuryRole({true, true, true, false}));
  EXPECT_FALSE(OverridesTreasuryRole({true, true, false, false})) << "a city treasury keeps its role";
  EXPECT_FALSE(OverridesTreasuryRole({false, true, true, false})) << "a member firm keeps its role";
}

TEST(SessionHooks, TheSessionDecidesTheOwnPositionsVersionedAndTableBoundEntries) {
  TPresenceFacts facts;
  facts.Own = false;
  facts.InterfaceVersion = 43;
  // Stands in for the session's tables by knowing a single name. With PRICEMOVELIMIT there,
  // PriceLimits is offered and IssuerConcLimits is not; the second half swaps the table and
  // expects the reverse.
  facts.HasTable = [](const QString& Name) { return Name == QLatin1String("PRICEMOVELIMIT"); };
  std::vector<TActionPresence> list = EditionActionPresence(facts);
  // The user's own position windows go when the session has no own positions, while the firm-level
  // ones in the next loop do not depend on that.
  for (const char* own : {"RmHoldDetl", "RmHold", "RmPosn", "Positions", "SecPos", "SecAccountPos", "SecAccountPosAll"})
    EXPECT_FALSE(Entry(list, own)->Present) << own;
  for (const char* firms : {"FirmRmHoldDetl", "FirmPositions", "FirmSecAccountPosAll", "ExtTrades", "RiskFirmUsers"})
    EXPECT_TRUE(Entry(list, firms)->Present) << firms;
  // Absent at interface version 43 and present at 44 below, the two sides of the boundary.
  EXPECT_FALSE(Entry(list, "Benchmarks")->Present);
  EXPECT_FALSE(Entry(list, "IssuerConcLimits")->Present);
  EXPECT_TRUE(Entry(list, "PriceLimits")->Present);
  // CanCalculateUTL has not been set at this point, so the calculation entries start out absent.
  EXPECT_FALSE(Entry(list, "CalcPlannedOps")->Present);
  EXPECT_EQ(Entry(list, "ProductSpreads")->Column, S("ASSETTYPE"));
  EXPECT_EQ(Entry(list, "ProductSpreadAssets")->Column, S("GROUPASSET"));

  // The same facts are changed and the list is built again, because a list is a snapshot. Pointers
  // that Entry gave from the old list end with the assignment.
  facts.Own = true;
  facts.InterfaceVersion = 44;
  facts.CanCalculateUTL = true;
  facts.HasTable = [](const QString& Name) { return Name == QLatin1String("ISSUERCONCLIMITS"); };
  list = EditionActionPresence(facts);
  EXPECT_TRUE(Entry(list, "SecAccountPos")->Present);
  EXPECT_TRUE(Entry(list, "Benchmarks")->Present);
  EXPECT_TRUE(Entry(list, "IssuerConcLimits")->Present);
  EXPECT_FALSE(Entry(list, "PriceLimits")->Present);
  for (const char* calc : {"CalcPlannedOps", "CalcWdAssetsSingleCurr", "CalcWdAssetsMultipleCurrs"})
    EXPECT_TRUE(Entry(list, calc)->Present) << calc;
}

TEST(SessionHooks, TheAuctionFirmsDealsGetOneHiddenVisibleFlag) {
  mdtest::Store store;
  Windows windows;
  windows.Show("Negdeals", "NEGDEALS");
  // The hook may run before the deals table has been opened. It then reports false and can be
  // called again.
  EXPECT_FALSE(AddNegdealsVisibleColumn(store.get(), windows.Finder())) << "no deals table yet";
  table::TVyxTable* deals = AddTable(store.get(), "NEGDEALS", {{"DEALNO", table::dtInteger}}, "DEALNO");
  ASSERT_TRUE(AddNegdealsVisibleColumn(store.get(), windows.Finder()));
  // The repeated call must succeed too and add nothing: DEALNO and SYS_VISIBLE make the two
  // columns counted below.
  ASSERT_TRUE(AddNegdealsVisibleColumn(store.get(), windows.Finder()));
  table::TVyxColumn* visible = deals->Columns()->Find(S("SYS_VISIBLE"));
  ASSERT_NE(visible, nullptr);
  EXPECT_EQ(visible->DataType(), table::dtBoolean);
  // The column is there for the code to read and is not offered to the user for display.
  EXPECT_EQ(visible->Visibility(), table::viNothing);
  EXPECT_EQ(deals->Columns()->Count(), 2) << "added once";
  // The row is made after the column was added, so it has a place for the flag, and the value can
  // be read back like that of any other column.
  table::TVyxRecord* deal = AddRow(deals, {{"DEALNO", 1}, {"SYS_VISIBLE", true}});
  EXPECT_TRUE(table::AsBoolean(deal, "SYS_VISIBLE"));
}

TEST(SessionHooks, TreasuryFiltersNarrowUnsettledTradesAndHoldingsOncePerTable) {
  struct Case {
    bool federal;
    int trades, holdings;
  };
  // Trades of TYPE T and H; holdings of a share, a type U bond on a trading
  // account and one on a deposit account.
  const Case cases[] = {{true, 2, 2}, {false, 1, 1}};
  for (const Case& c : cases) {
    mdtest::Store store;
    // While this object lives, InstalledPositionsServices answers from it. Deposit accounts are
    // keyed as firm, slash, account, so MC1/D1 makes holding C a deposit one and leaves holding B,
    // on T1, an ordinary one.
    edition_test::PositionsDouble accounts;
    accounts.DepositAccounts.insert(S("MC1/D1"));
    table::TVyxTable* trades = AddTable(store.get(), "USTRADES",
                                        {{"TRADENO", table::dtInteger}, {"SECBOARD", table::dtAnsiString, 4},
                                         {"TYPE", table::dtChar, 1}},
                                        "TRADENO");
    table::TVyxTable* holdings = AddTable(store.get(), "HOLDINGS",
                                          {{"SECCODE", table::dtAnsiString, 12}, {"SECTYPE", table::dtChar, 1},
                                           {"FIRMID", table::dtAnsiString, 12}, {"ACCOUNT", table::dtAnsiString, 12}},
                                          "SECCODE");
    Windows windows;
    windows.Show("USTrades", "USTRADES");
    windows.Show("SecPos", "HOLDINGS");
    windows.Show("SecAccountPos", "HOLDINGS");
    // The store has no RM_HOLD, so this window checks that a window whose table is missing is
    // passed over.
    windows.Show("RmHold", "RM_HOLD");
    // The filters are in place before the rows arrive, so the views have to apply them as rows are
    // added.
    AppendTreasuryFilters(store.get(), windows.Finder(), c.federal, InstalledPositionsServices());
    // A table without filters gives null rather than an empty list, so this comes before the size
    // is read.
    ASSERT_NE(holdings->Filters(), nullptr);
    EXPECT_EQ(holdings->Filters()->size(), 1u) << "two windows, one table";
    AddRow(trades, {{"TRADENO", 1}, {"SECBOARD", "TQBR"}, {"TYPE", "T"}});
    AddRow(trades, {{"TRADENO", 2}, {"SECBOARD", "TQBR"}, {"TYPE", "H"}});
    AddRow(holdings, {{"SECCODE", "A"}, {"SECTYPE", "1"}, {"FIRMID", "MC1"}, {"ACCOUNT", "T1"}});
    AddRow(holdings, {{"SECCODE", "B"}, {"SECTYPE", "U"}, {"FIRMID", "MC1"}, {"ACCOUNT", "T1"}});
    AddRow(holdings, {{"SECCODE", "C"}, {"SECTYPE", "U"}, {"FIRMID", "MC1"}, {"ACCOUNT", "D1"}});
    EXPECT_EQ(trades->DefaultView()->Records()->Count(), c.trades) << c.federal;
    EXPECT_EQ(holdings->DefaultView()->Records()->Count(), c.holdings) << c.federal;
  }

  // An unsettled-trades table the filter cannot read is shown as it is.
  mdtest::Store store;
  // The table lacks the SECBOARD and TYPE columns. The hook must leave it without a filter rather
  // than add one that fails on every row.
  table::TVyxTable* untyped = AddTable(store.get(), "USTRADES", {{"TRADENO", table::dtInteger}}, "TRADENO");
  Windows windows;
  windows.Show("USTrades", "USTRADES");
  edition_test::PositionsDouble accounts;
  EXPECT_NO_THROW(AppendTreasuryFilters(store.get(), windows.Finder(), true, InstalledPositionsServices()));
  EXPECT_EQ(untyped->Filters(), nullptr);
}

TEST(SessionHooks, HoldingsOfTypeUAreNoDepositOnesUntilThePositionsModuleStarts) {
  // No double is alive yet, so this is the answer before any module provides one: plainly false,
  // with no error. Doubles in the other tests are local, so none remains to answer here.
  EXPECT_FALSE(InstalledPositionsServices().IsDepositAccount(rtl::Variant(S("MC1")), rtl::Variant(S("D1"))));
  edition_test::PositionsDouble accounts;
  accounts.DepositAccounts.insert(S("MC1/D1"));
  // The services are asked for again after the double is made; the same question now gives true.
  EXPECT_TRUE(InstalledPositionsServices().IsDepositAccount(rtl::Variant(S("MC1")), rtl::Variant(S("D1"))));
}

TEST(SessionHooks, ABondsInaccurateFlagIsWrittenOnlyWhileItsRowIsFirstStored) {
  mdtest::Store store;
  table::TVyxTable* secs = AddTable(store.get(), "SECURITIES",
                                    {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                                     {"QUOTEBASIS", table::dtChar, 1}, {"REMARKS", table::dtAnsiString, 10},
                                     {"INACCURATEBOND", table::dtBoolean}},
                                    "SECBOARD,SECCODE");
  struct Case {
    marketdata::TUpdateReason reason;
    marketdata::TUpdateMoment moment;
    bool flagged;
  };
  // All four pairs of reason and moment are tried, and only an insert told before storing may
  // write the flag.
  const Case cases[] = {{marketdata::urInsert, marketdata::umBefore, true},
                        {marketdata::urInsert, marketdata::umAfter, false},
                        {marketdata::urUpdate, marketdata::umBefore, false},
                        {marketdata::urUpdate, marketdata::umAfter, false}};
  int no = 0;
  for (const Case& c : cases) {
    // The row is made from the table's columns but never added to it, so the hook sees it as it is
    // during decoding. Basis and remarks are the same in all four rows, leaving reason and moment
    // as the only difference that counts.
    table::VyxPtr<table::TVyxRecord> row(secs->NewRow(true));
    row->SetDataN(S("SECBOARD"), rtl::Variant(S("SMBD")));
    row->SetDataN(S("SECCODE"), rtl::Variant(QString::number(++no)));
    row->SetDataN(S("QUOTEBASIS"), rtl::Variant(S("F")));
    row->SetDataN(S("REMARKS"), rtl::Variant(S("A")));
    // The store's decoding tells the row's change while it writes it.
    EXPECT_NO_THROW(SecurityRowChanged(row.get(), c.reason, c.moment, TfmMain::kSettleDatesChanged, nullptr));
    // Whether the hook wrote is read from null: a row it leaves alone keeps a null flag, not
    // false.
    EXPECT_EQ(!row->GetIsNullN(S("INACCURATEBOND")), c.flagged) << no;
    if (c.flagged) {
      EXPECT_TRUE(table::AsBoolean(row.get(), "INACCURATEBOND"));
    }
  }
}

TEST(SessionHooks, ABankAccountDefaultTakesTheFiltersValueOnlyWhileItApplies) {
  table::TVyxParams filterOwner;
  // The filter parameter belongs to filterOwner, which must therefore live as long as the pointer
  // is used.
  table::TVyxParam* filter = filterOwner.Need(S("BANKACCID"));
  filter->SetValue(rtl::Variant(S("SIMBANK011")));
  struct Case {
    const char* text;
    bool enabled, resolved;
  };
  // The text must be a percent sign and the filter's name, in either case of letters. A disabled
  // filter, another name and the bare name without the sign all leave the text as it was.
  const Case cases[] = {{"%BANKACCID", true, true}, {"%bankaccid", true, true}, {"%BANKACCID", false, false},
                        {"%FIRMID", true, false}, {"BANKACCID", true, false}};
  for (const Case& c : cases) {
    filter->SetEnabled(c.enabled);
    table::TVyxParams params;
    table::TVyxParam* param = params.Need(S("BANKACCID"));
    param->SetValue(rtl::Variant(S(c.text)));
    // The return value tells whether the text was replaced. On false the parameter must still hold
    // exactly what it was given, which the next line checks.
    EXPECT_EQ(ResolveBankAccDefault(param, filter), c.resolved) << c.text << " " << c.enabled;
    EXPECT_EQ(param->Value().ToString(), c.resolved ? S("SIMBANK011") : S(c.text)) << c.text;
  }
  EXPECT_FALSE(ResolveBankAccDefault(filterOwner.Need(S("X")), nullptr)) << "no filter at all";
}

TEST(SessionHooks, TheEditionsRoleDocumentAddsTheTreasuryRoleAsACorporateOne) {
  // The standard roles and the edition's are registered as two documents and then loaded under the
  // name of the first. Both have to be registered before the load for the result to hold the roles
  // of each.
  marketdata::RegisterHBConfiguration(S(marketdata::kConfigResourceFolder), S("UserRoles"));
  marketdata::RegisterHBConfiguration(S(marketdata::kConfigResourceFolder), S("UserRolesKV"));
  const rtl::XmlDocument roles = marketdata::LoadHBConfiguration(S("UserRoles"), S("RolePerms"), S("Id"));
  // A manager of the test's own, so the roles loaded here do not reach the one the program shares.
  foundation::TAccessManager access;
  access.LoadFromXML(&roles);
  ASSERT_NE(access.Roles().Find(S(kTreasuryRole)), nullptr);
  EXPECT_NE(access.Roles().Find(S("Corporate")), nullptr) << "the standard roles stay";
  // The role's target makes it count as a corporate one; the program test below relies on this for
  // group membership.
  EXPECT_EQ(access.TargetOf(S(kTreasuryRole)), S("Corporate"));
}

// ---- In the running program --------------------------------------------------------

class SessionHooksInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    // The resource module is a global, so the previous one is kept and put back in TearDown. The
    // new one is set before the texts are initialised.
    fPreviousResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    InitEditionTexts();
  }
  void TearDown() override {
    // The main window is finished first, while the settings, reports and positions it works with
    // still exist. The global resource module is put back last, after everything that may read
    // from it.
    Kit.Finish();
    Settings.reset();
    Reports.reset();
    Positions.reset();
    foundation::MainBplInstance = fPreviousResources;
  }

  // Declared first and so destroyed last: the folder is still there when the settings kept in it
  // go.
  QTemporaryDir Folder;
  std::unique_ptr<TKVSettingsManager> Settings;
  std::unique_ptr<TmdlReportsKV> Reports;
  std::unique_ptr<TmdlPositions> Positions;
  mwtest::MainWindowKit Kit;
  const foundation::IResourceModule* fPreviousResources = nullptr;
};

TEST_F(SessionHooksInTheProgram, AFederalTreasurysCorporateDealerWorksUnderTheTreasuryRole) {
  EnsureFormsApplication();
  // Made before the main window, as the program block makes it.
  Reports = std::make_unique<TmdlReportsKV>();
  Reports->CompleteCreation();
  // The callback does the set-up that belongs inside the program's start: the roles, the settings
  // and the report signal. If the start fails, the kit's collected reports are printed.
  ASSERT_TRUE(program_kit::StartEditionProgram(Positions, Kit, "SIMKAZNA02", [this] {
    // CorporateFK is in no group here and only names Corporate as its target. Membership of
    // Traders, checked below, can therefore come only through that target.
    zyntest::LoadRoles(
        R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/><Role Id="Corporate"/>
  <Role Id="CorporateFK" Target="Corporate"/></Roles>
  <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group><Group Id="Traders"><Role Id="Trader"/><Role Id="Corporate"/></Group></Groups>
  <Actions/></RolePerms>)");
    // The edition's settings, with the received reports' signal on.
    Settings = std::make_unique<TKVSettingsManager>(false);
    Settings->SetFolder(Folder.path());
    TKVSettingsManager* settings = Settings.get();
    // The hook keeps a plain pointer to the settings. It stays valid until TearDown releases them,
    // which happens after the window is finished.
    foundation::OnGetSettings = [settings] { return static_cast<foundation::TZarelSettingsManager*>(settings); };
    Settings->TypedProfile()->SignalSettings().SignalReports->Enabled = true;
  })) << Kit.Reports.join(u'\n').toStdString();
  auto* window = static_cast<TfmMain*>(Kit.Window.get());

  foundation::TAccessManager& access = foundation::AccessManager();
  EXPECT_EQ(access.FirmKind(), foundation::fkCorporate);
  // The firm's kind stays corporate while the role is the treasury's, so the override has taken
  // place. The customiser must have applied that same role and not the corporate one.
  EXPECT_EQ(access.UserRole(), S(kTreasuryRole));
  EXPECT_TRUE(access.MemberOf(S("Traders"))) << "the treasury role is a corporate one";
  EXPECT_EQ(shell::TUICustomizer::AppliedRole(), S(kTreasuryRole));

  // The accounts are loaded whether or not a window shows them.
  table::TVyxStore* store = window->MainStore();
  // Looks the table up at every call and gives false while it does not exist, so it can be polled
  // while the session is still loading.
  auto rowOf = [store](const char* Table, const char* Column, const char* Value) {
    table::TVyxTable* table = store->Tables()->FindTable(S(Table));
    for (int i = 0; table && i < table->Records()->Count(); ++i)
      if (table->Records()->GetRecord(i)->GetDataN(S(Column)).ToString() == S(Value)) return true;
    return false;
  };
  EXPECT_TRUE(zyntest::WaitUntil([&] {
    return rowOf("BANKACC", "BANKACCID", "SIMBANK011") && rowOf("TRDACC", "TRDACCID", "SIMTA0001K01");
  }));

  EXPECT_FALSE(window->ActionAccessible(window->MainAction(S("AuctionPacket")))) << "not the auction firm";
  // The presence rules tested above on bare facts must also reach the window: for this firm the
  // auction entry is off and the order limits are on.
  EXPECT_TRUE(window->ActionAccessible(window->MainAction(S("FkOrderLimits"))));
  // The unsettled trades show the treasury its own kinds.
  auto* usTrades = qobject_cast<controls::TVyxBrowseAction*>(window->MainAction(S("USTrades")));
  ASSERT_NE(usTrades, nullptr);
  // The table is found through the name the action carries, so the check follows the window if it
  // is bound to another table.
  table::TVyxTable* trades = store->Tables()->FindTable(usTrades->Table());
  ASSERT_NE(trades, nullptr);
  ASSERT_NE(trades->Filters(), nullptr);
  EXPECT_EQ(trades->Filters()->size(), 1u);
  // The expected value is taken from the table itself: the entry is accessible exactly when the
  // trades have a CONFIRMED column, whichever way the market describes them.
  EXPECT_EQ(window->ActionAccessible(window->MainAction(S("NonConfirmedTrades"))),
            trades->Columns()->Find(S("CONFIRMED")) != nullptr);

  // The received reports count in the signal menu after the received deals.
  auto* receivedReports = qobject_cast<controls::TVyxBrowseAction*>(Reports->ContextAction("ReceivedReports"));
  ASSERT_NE(receivedReports, nullptr);
  // A missing entry is recorded as a failure without leaving the test, so the checks of the order
  // directions still run. The entry depends on the signal enabled during the start.
  if (windows::TSignalItem* item = window->SignalManagerObject()->FindItem(receivedReports)) {
    EXPECT_EQ(item->Position, 110);
  } else {
    ADD_FAILURE() << "no signal entry of the received reports";
  }

  // The directions of orders are worded by the edition; the books word their own.
  table::TVyxTable* orders = store->Tables()->FindTable(S("ORDERS"));
  ASSERT_NE(orders, nullptr);
  table::TVyxColumn* side = orders->Columns()->Find(S("BUYSELL.TEXT"));
  ASSERT_NE(side, nullptr);
  // The class of the formatter shows whose wording is used. Formatter and renderer are set
  // separately, so both are checked.
  EXPECT_NE(dynamic_cast<TBuySellFormatter*>(side->Formatter().get()), nullptr);
  EXPECT_NE(dynamic_cast<TKVBuySellRenderer*>(side->Renderer().get()), nullptr);
  // The order book is optional here: without the table or the column nothing is checked. Where
  // they exist, the edition's formatter must not have been put on them.
  if (table::TVyxTable* book = store->Tables()->FindTable(S("ORDERBOOK")))
    if (table::TVyxColumn* bookSide = book->Columns()->Find(S("BUYSELL.TEXT")))
      EXPECT_EQ(dynamic_cast<TBuySellFormatter*>(bookSide->Formatter().get()), nullptr);
}

}  // namespace
}  // namespace edition
