/*
 * Pins the exact text and visibility results that table windows get from the windows helpers:
 * shortened menu names, captions built from parameters, sort orders, context actions, column
 * titles and window captions. Larger tests loop over a local table of cases and print the case's
 * title or input when one fails. Store provides the tables and lookup columns that captions,
 * orders and titles are resolved against, and Fill turns short specs into real parameters. Where a
 * test replaces access roles, translations or the supported markets, a scope guard undoes that on
 * leaving, so later tests don't inherit it.
 */
#include "windows/browse_texts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "../foundation/main_window_double.h"
#include "controls/actions/context_action.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/translator.h"
#include "marketdata/description/market_types.h"
#include "rtl/format_settings.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/params.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows_test_helpers.h"

namespace browse_texts_test {

using namespace table;
using windows::TBrowseCaptionParts;
using windows::TResolveOrderColumns;

using windows::testing::ProfileScope;

// Firms and sides to look up; orders with a firm key (FIRMID -> FIRMNAME),
// a side key (BUYSELL -> SIDENAME, labelled "Side"), SECCODE and PRICE;
// users whose FIRMID looks the firm up too.
class Store {
public:
  // FIRMS and SIDES are filled before ORDERS and USERS, whose lookup columns refer to them by
  // table name. The single rows F1 and B are what the expected texts "Firm One" and "Buy" come
  // from.
  Store() {
    // The counter gives every store its own name (BrowseTexts1, BrowseTexts2 and so on), so the
    // tests that build one don't share a store name within a run.
    static int stores = 0;
    fStore.reset(new TVyxStore(QStringLiteral("BrowseTexts%1").arg(++stores)));
    TVyxTable* firms = fStore->Tables()->Add(QStringLiteral("FIRMS"));
    firms->Columns()->Add(QStringLiteral("FIRMID"), dtAnsiString)->SetLength(12);
    firms->Columns()->Add(QStringLiteral("FIRMNAME"), dtAnsiString)->SetLength(30);
    firms->SetPrimaryKey(QStringLiteral("FIRMID"));
    firms->Insert({QStringLiteral("F1"), QStringLiteral("Firm One")});
    TVyxTable* sides = fStore->Tables()->Add(QStringLiteral("SIDES"));
    sides->Columns()->Add(QStringLiteral("CODE"), dtAnsiString)->SetLength(1);
    sides->Columns()->Add(QStringLiteral("NAME"), dtAnsiString)->SetLength(10);
    sides->SetPrimaryKey(QStringLiteral("CODE"));
    sides->Insert({QStringLiteral("B"), QStringLiteral("Buy")});

    orders = fStore->Tables()->Add(QStringLiteral("ORDERS"));
    orders->Columns()->Add(QStringLiteral("FIRMID"), dtAnsiString)->SetLength(12);
    orders->Columns()->Add(QStringLiteral("FIRMNAME"), QStringLiteral("FIRMS"), QStringLiteral("FIRMID"),
                           QStringLiteral("FIRMID"), QStringLiteral("FIRMNAME"));
    orders->Columns()->Add(QStringLiteral("BUYSELL"), dtAnsiString)->SetLength(1);
    // The label stands in for the column name when a caption can show only a count, as in "Side
    // (3)".
    orders->Columns()->Find(QStringLiteral("BUYSELL"))->SetDisplayLabel(QStringLiteral("Side"));
    // The arguments after the column's name are the lookup table, the key column in this table,
    // the matching key in the lookup table and the column to show: BUYSELL "B" finds CODE "B" and
    // shows NAME "Buy".
    orders->Columns()->Add(QStringLiteral("SIDENAME"), QStringLiteral("SIDES"), QStringLiteral("BUYSELL"),
                           QStringLiteral("CODE"), QStringLiteral("NAME"));
    orders->Columns()->Add(QStringLiteral("SECCODE"), dtAnsiString)->SetLength(12);
    orders->Columns()->Add(QStringLiteral("PRICE"), dtDouble);

    TVyxTable* users = fStore->Tables()->Add(QStringLiteral("USERS"));
    users->Columns()->Add(QStringLiteral("USERID"), dtAnsiString)->SetLength(12);
    users->Columns()->Add(QStringLiteral("FIRMID"), dtAnsiString)->SetLength(12);
    // Lets a firm be found for a parameter with no ORDERS column of its own: the CLIENTFIRM case
    // expects "Firm One" from F1.
    users->Columns()->Add(QStringLiteral("USERFIRM"), QStringLiteral("FIRMS"), QStringLiteral("FIRMID"),
                          QStringLiteral("FIRMID"), QStringLiteral("FIRMNAME"));
  }

  // Points at a table inside fStore, so use it only while the Store lives.
  TVyxTable* orders = nullptr;

private:
  std::unique_ptr<TVyxStore> fStore;
};

// Visible and Enabled come last with defaults, so a case names them only to switch one off; a
// disabled but visible parameter has to spell out both, as {"BUYSELL", "B", {}, true, false} does.
struct ParamSpec {
  // Can name several columns separated by semicolons; for "BUYSELL;SECCODE" the caption follows
  // the first and shows "Buy".
  const char* Name;
  const char* Value;  // nullptr: three list values instead
  TVyxParamOptions Options;
  bool Visible = true;
  bool Enabled = true;
};

// Appends to Params without clearing it, so callers pass a fresh set for each case. A parameter
// gets either one value or three list items; with items, its own value stays the empty variant it
// was added with.
void Fill(TVyxParams& Params, const std::vector<ParamSpec>& Specs) {
  for (const ParamSpec& s : Specs) {
    TVyxParam* p = Params.Add(QString::fromLatin1(s.Name), rtl::Variant());
    if (s.Value) {
      p->SetValue(QString::fromLatin1(s.Value));
    } else {
      // Only the number of items matters to the caption: S and X have no row in SIDES, yet the
      // expected text is "Side (3)".
      for (const char* v : {"B", "S", "X"}) p->Items()->Add()->SetValue(QString::fromLatin1(v));
    }
    p->SetOptions(s.Options);
    p->SetVisible(s.Visible);
    p->SetEnabled(s.Enabled);
  }
}

// The limit is on the whole name: 35 characters come back unchanged, while 36 are cut to the first
// 32 plus three dots, which makes 35 again. An empty name stays empty and gets no dots.
TEST(BrowseTexts, ShortMenuTextKeepsNamesBelowThirtySixCharacters) {
  const QString name35(35, u'a');
  // The distinct tail "cdef" fills positions 33 to 36, so a cut made one character too late would
  // show up in the result.
  const QString name36 = QString(32, u'b') + QStringLiteral("cdef");
  EXPECT_EQ(windows::ShortMenuText(name35), name35);
  EXPECT_EQ(windows::ShortMenuText(name36), QString(32, u'b') + QStringLiteral("..."));
  EXPECT_EQ(windows::ShortMenuText(QString()), QString());
}

TEST(BrowseTexts, ParamsCaption) {
  // The settings reach ParamsCaption by three routes: Separator and Administrator as arguments,
  // BothFirmIdAndName through the main window double, and NamesInsteadOfIds through the profile.
  struct Case {
    const char* Title;
    std::vector<ParamSpec> Params;
    // The separator goes with each shown value, not just between values: psAfter gives "SBER - Buy
    // - " with a trailing one, psBefore a leading one, and psNone joins the values as "SBERBuy".
    windows::TParamsSeparator Separator;
    bool Administrator;
    // Takes effect only together with Administrator. With both set, F1 reads "Firm One - F1"; with
    // either missing, just the name or just the id is shown, as NamesInsteadOfIds decides.
    bool BothFirmIdAndName;
    // Also sets the order when both parts are shown: true puts the name first, false gives "F1 -
    // Firm One".
    bool NamesInsteadOfIds;
    const char* Expect;
  };
  const TVyxParamOptions firm{poFirmId};
  const Case cases[] = {
      {"firm, both, names first", {{"FIRMID", "F1", firm}}, windows::psNone, true, true, true, "Firm One - F1"},
      {"firm, both, ids first", {{"FIRMID", "F1", firm}}, windows::psNone, true, true, false, "F1 - Firm One"},
      {"firm, not administrator", {{"FIRMID", "F1", firm}}, windows::psNone, false, true, true, "Firm One"},
      {"firm, not administrator, ids", {{"FIRMID", "F1", firm}}, windows::psNone, false, true, false, "F1"},
      {"firm, administrator without the behaviour", {{"FIRMID", "F1", firm}}, windows::psNone, true, false, true,
       "Firm One"},
      {"three values", {{"BUYSELL", nullptr, {}}}, windows::psNone, false, false, true, "Side (3)"},
      {"looked up", {{"BUYSELL", "B", {}}}, windows::psNone, false, false, true, "Buy"},
      {"no lookup", {{"BUYSELL", "B", {poNoLookup}}}, windows::psNone, false, false, true, "B"},
      {"several columns, the first one shown", {{"BUYSELL;SECCODE", "B", {}}}, windows::psNone, false, false, true,
       "Buy"},
      {"after", {{"SECCODE", "SBER", {}}, {"BUYSELL", "B", {}}}, windows::psAfter, false, false, true,
       "SBER - Buy - "},
      {"before", {{"SECCODE", "SBER", {}}, {"BUYSELL", "B", {}}}, windows::psBefore, false, false, true,
       " - SBER - Buy"},
      {"none", {{"SECCODE", "SBER", {}}, {"BUYSELL", "B", {}}}, windows::psNone, false, false, true, "SBERBuy"},
      {"hidden and disabled left out",
       {{"SECCODE", "SBER", {}, false}, {"BUYSELL", "B", {}, true, false}, {"FIRMID", "F1", {}}},
       windows::psAfter, false, false, true, "Firm One - "},
      {"no column: firm by the users", {{"CLIENTFIRM", "F1", firm}}, windows::psAfter, false, false, true,
       "Firm One - "},
      {"no column: firm raw", {{"CLIENTFIRM", "F1", firm}}, windows::psAfter, true, true, false, "F1 - "},
      {"no column: auxiliary raw", {{"NOTE", "memo", {poAuxiliary}}}, windows::psAfter, false, false, true,
       "memo - "},
      {"no column: others add nothing", {{"NOTE", "memo", {}}}, windows::psAfter, false, false, true, ""},
  };
  Store store;
  ProfileScope profile;
  // Not passed to ParamsCaption, which has to find it as the current main window, so it must stay
  // alive for the whole loop.
  MainWindowDouble main;
  for (const Case& c : cases) {
    // Assigned in both directions on every pass, so a case never keeps the behaviour of the one
    // before it.
    main.fBehaviour = c.BothFirmIdAndName ? foundation::TInterfaceBehaviour{foundation::ibBothFirmIdAndName}
                                          : foundation::TInterfaceBehaviour{};
    profile.Profile()->NamesInsteadOfIds = c.NamesInsteadOfIds;
    TVyxParams params;
    Fill(params, c.Params);
    EXPECT_EQ(windows::ParamsCaption(store.orders, &params, c.Separator, c.Administrator), QString::fromLatin1(c.Expect))
        << c.Title;
  }
}

// An order is rebuilt term by term: unknown columns fall out, a lookup key is replaced by its
// shown target, and columns the grid doesn't show are dropped. Modifiers are written back in a
// fixed order, so "SECCODE desc nocase" becomes "SECCODE nocase desc".
TEST(BrowseTexts, ResolveOrder) {
  struct Case {
    const char* Order;
    // False means there is no grid to check against, so BUYSELL stays as it is even though the
    // visible list is empty.
    bool HasColumns;
    // Matched without regard to case, and the result takes the table's spelling: "sidename" here
    // still yields "SIDENAME desc".
    QStringList Visible;
    // Keeps columns that the grid doesn't show: "PRICE,SECCODE" survives whole, although only
    // SECCODE is visible.
    bool NoSorting;
    // The flag's value going in. True says lookup keys were already replaced, so BUYSELL is left
    // alone even with SIDENAME shown; a "nolook" modifier has the same effect on a single term.
    bool Resolved;
    const char* Expect;
  };
  const Case cases[] = {
      {"SECCODE desc,NOSUCH", false, {}, false, false, "SECCODE desc"},
      {"NOSUCH,SECCODE desc", false, {}, false, false, "SECCODE desc"},
      // A lookup key sorts by its target when that is shown.
      {"BUYSELL desc,SECCODE", true, {"sidename", "SECCODE"}, false, false, "SIDENAME desc,SECCODE"},
      {"BUYSELL", false, {}, false, false, "BUYSELL"},
      {"BUYSELL nolook", true, {"SIDENAME", "BUYSELL"}, false, false, "BUYSELL nolook"},
      {"BUYSELL", true, {"SIDENAME", "BUYSELL"}, false, true, "BUYSELL"},
      // Not shown in the grid: dropped, unless sorting is off.
      {"PRICE,SECCODE desc nocase", true, {"SECCODE"}, false, false, "SECCODE nocase desc"},
      {"PRICE,SECCODE", true, {"SECCODE"}, true, false, "PRICE,SECCODE"},
      {"BUYSELL", true, {"SECCODE"}, false, false, ""},
      {"", true, {"SECCODE"}, false, false, ""},
  };
  Store store;
  for (const Case& c : cases) {
    TResolveOrderColumns grid;
    grid.HasColumns = c.HasColumns;
    grid.VisibleFields = c.Visible;
    // A copy is needed because ResolveOrder writes to its last argument, while the cases are
    // const. With a table at hand it comes back true, even when the resulting order is empty.
    bool resolved = c.Resolved;
    EXPECT_EQ(windows::ResolveOrder(QString::fromLatin1(c.Order), store.orders, grid, c.NoSorting, resolved),
              QString::fromLatin1(c.Expect))
        << c.Order;
    EXPECT_TRUE(resolved) << c.Order;
  }
}

// With no table there is nothing to check names against, so even unknown ones stay. The flag
// remains false, which leaves the order open to be resolved later.
TEST(BrowseTexts, ResolveOrderWithoutATableLeavesTheOrder) {
  bool resolved = false;
  EXPECT_EQ(windows::ResolveOrder(QStringLiteral("NOSUCH desc,X"), nullptr, TResolveOrderColumns{}, false, resolved),
            QStringLiteral("NOSUCH desc,X"));
  EXPECT_FALSE(resolved);
}

// Two layers decide. A category containing "Actions" is hidden while ShowCtxActions is off, for
// plain and table actions alike; a table action must also pass the role, market and order-method
// checks.
TEST(BrowseTexts, CtxActionShown) {
  struct Case {
    const char* Title;
    bool TableAction;
    // The match is case-sensitive: "Trade Actions" is hidden by the profile setting, "trade
    // actions" is not.
    const char* Category;
    bool ShowCtxActions;
    const char* Name;
    // Compared with the window's market, which is mktEquities for every case: mktAnything and
    // mktEquities fit, mktFO doesn't.
    TVyxMarketType ActionMarket;
    uint32_t OrderMethods;
    bool Expect;
  };
  const Case cases[] = {
      {"plain, Actions, hidden", false, "Trade Actions", false, "Plain", mktAnything, 0, false},
      {"plain, Actions, shown", false, "Trade Actions", true, "Plain", mktAnything, 0, true},
      {"plain, lower case", false, "trade actions", false, "Plain", mktAnything, 0, true},
      {"table, Actions, hidden", true, "Actions", false, "Open", mktAnything, 0, false},
      {"table, Actions, shown", true, "Actions", true, "Open", mktAnything, 0, true},
      {"table, lower case, accessible", true, "actions", false, "Open", mktAnything, 0, true},
      {"table, no category, denied by role", true, "", false, "Audit", mktAnything, 0, false},
      {"table, lower case, denied by role", true, "actions", true, "Audit", mktAnything, 0, false},
      {"table, the window's market", true, "", true, "Open", mktEquities, 0, true},
      {"table, another market", true, "", true, "Open", mktFO, 0, false},
      {"table, order methods the market lacks", true, "", true, "Open", mktAnything, 4, false},
  };
  // Comes before the first QAction, since Qt's GUI classes expect an application object to exist.
  windows::testing::EnsureApplication();
  ProfileScope profile;
  // Audit is granted to Viewer alone. Open isn't listed at all, and the cases expect such an
  // action to stay available.
  rtl::XmlDocument roles;
  roles.LoadFromText(QStringLiteral(R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="Viewer"/></Roles><Groups/>
      <Actions><Action Id="Audit"><Role Id="Viewer"/></Action></Actions></RolePerms>)"));
  foundation::AccessManager().LoadFromXML(&roles);
  // The access manager is shared and outlives this test, so the guard loads an empty permission
  // set over the one above.
  rtl::ScopeGuard forget([] {
    rtl::XmlDocument empty;
    empty.LoadFromText(QStringLiteral("<RolePerms><Roles/><Groups/><Actions/></RolePerms>"));
    foundation::AccessManager().LoadFromXML(&empty);
  });
  // As a Trader the user isn't on Audit's list, so both Audit cases expect false, one of them with
  // ShowCtxActions on.
  foundation::AccessManager().SetupUserRole(1, 0, QStringLiteral("Trader"));
  for (const Case& c : cases) {
    profile.Profile()->ShowCtxActions = c.ShowCtxActions;
    std::unique_ptr<QAction> action;
    if (c.TableAction) {
      // The concrete pointer is kept just long enough to set the market and order methods, which
      // QAction lacks; then action takes ownership.
      auto* table = new controls::TVyxContextAction();
      table->SetMarket(c.ActionMarket);
      table->SetOrderMethods(c.OrderMethods);
      action.reset(table);
    } else {
      action = std::make_unique<QAction>();
    }
    action->setObjectName(QString::fromLatin1(c.Name));
    action->setProperty(windows::kActionCategoryProperty, QString::fromLatin1(c.Category));
    EXPECT_EQ(windows::CtxActionShown(action.get(), mktEquities), c.Expect) << c.Title;
  }
}

// Each later section overrides an earlier one; a reference column's title
// also names its key column.
TEST(BrowseTexts, ColumnTitlesFromTheThreeSections) {
  struct Entry {
    const char* Section;
    const char* Key;
    const char* Text;
  };
  // SECCODE appears in all three sections to show which one wins, while PRICE has only the
  // market's text and FIRMNAME only the window's.
  const Entry entries[] = {
      {"DEPZ.Columns", "SECCODE", "Code (market)"},
      {"DEPZ.Columns", "PRICE", "Price (market)"},
      {"ORDERS.Columns", "SECCODE", "Code (window)"},
      {"ORDERS.Columns", "FIRMNAME", "Firm"},
      {"ORDERS.Columns", "FIRMNAME.Hint", "The firm's name"},
      {"ORDERS.DEPZ.Columns", "SECCODE", "Code (window, market)"},
  };
  foundation::TZarelTranslator& translator = foundation::Translator();
  for (const Entry& e : entries)
    translator.Replace(QString::fromLatin1(e.Section), QString::fromLatin1(e.Key), QString::fromLatin1(e.Text));
  // Deletes exactly the keys added above. The guard refers to entries and translator, so both must
  // be declared before it to be alive when it runs.
  rtl::ScopeGuard removeTexts([&] {
    for (const Entry& e : entries) translator.Delete(QString::fromLatin1(e.Section), QString::fromLatin1(e.Key));
  });
  // Must stay above the guard below, which reads it on leaving the test.
  const TVyxMarketTypes savedMarkets = marketdata::SupportedMarketTypes;
  rtl::ScopeGuard restoreMarkets([&] { marketdata::SupportedMarketTypes = savedMarkets; });

  struct Case {
    const char* Title;
    // With a single supported type both market sections are skipped, so PRICE gets no title and
    // SECCODE stays "Code (window)".
    TVyxMarketTypes Supported;
    const char* Code;
    TVyxMarketType WindowMarket;
    // A context with its own market leaves out the combined ORDERS.DEPZ section but keeps the
    // plain market one: SECCODE falls back to "Code (window)" while "Price (market)" remains.
    TVyxMarketType ContextMarket;
    QStringList Expect;
  };
  // FIRMID has no entry of its own; it takes title and hint from FIRMNAME, whose lookup uses it as
  // the key.
  const QStringList windowOnly = {"FIRMID.Hint=The firm's name", "FIRMID=Firm", "FIRMNAME.Hint=The firm's name",
                                  "FIRMNAME=Firm", "SECCODE=Code (window)"};
  const Case cases[] = {
      {"three sections", {mktEquities, mktDeposits}, "ORDERS", mktDeposits, mktAnything,
       {"FIRMID.Hint=The firm's name", "FIRMID=Firm", "FIRMNAME.Hint=The firm's name", "FIRMNAME=Firm",
        "PRICE=Price (market)", "SECCODE=Code (window, market)"}},
      {"the context has its own market", {mktEquities, mktDeposits}, "ORDERS", mktDeposits, mktDeposits,
       {"FIRMID.Hint=The firm's name", "FIRMID=Firm", "FIRMNAME.Hint=The firm's name", "FIRMNAME=Firm",
        "PRICE=Price (market)", "SECCODE=Code (window)"}},
      {"one market type", {mktDeposits}, "ORDERS", mktDeposits, mktAnything, windowOnly},
      {"GKO windows skip the market section", {mktEquities, mktGko}, "ORDERS", mktGko, mktEquities, windowOnly},
      {"no code", {mktDeposits}, "", mktDeposits, mktAnything, {}},
  };
  Store store;
  for (const Case& c : cases) {
    marketdata::SupportedMarketTypes = c.Supported;
    QStringList titles =
        windows::ColumnTitles(store.orders, QString::fromLatin1(c.Code), c.WindowMarket, c.ContextMarket);
    // Makes the comparison independent of the order in which titles are produced. Expected lists
    // must therefore be written sorted, with "FIRMID.Hint=" before "FIRMID=", because a dot sorts
    // before an equals sign.
    titles.sort();
    EXPECT_EQ(titles, c.Expect) << c.Title;
  }
}

TEST(BrowseTexts, MarketNames) {
  const std::pair<TVyxMarketType, const char*> cases[] = {
      {mktAnything, ""}, {mktNone, ""}, {mktGko, "GKO"}, {mktDeposits, "DEPZ"}, {mktEquities, "???"},
      {mktClearing, "???"}};
  for (const auto& [market, name] : cases) EXPECT_EQ(windows::MarketName(market), QString::fromLatin1(name)) << name;
}

// The text is built from the inside out: row count, caption, filter brackets, then the star for a
// user filter in front. Value sets use [ ] and win over the window's own filter with { }, so 12
// rows with all three filters read "* [12 - SBER - Orders]".
TEST(BrowseTexts, BrowseCaption) {
  struct Case {
    const char* Title;
    TBrowseCaptionParts Parts;
    const char* Expect;
  };
  // Several flags in a row are plain bools, so check their order when adding a case: a swapped
  // pair still compiles.
  auto parts = [](bool NoRowCount, int64_t Rows, bool Sets, bool Own, bool User,
                  marketdata::TZarelMessageFlags Flags) {
    TBrowseCaptionParts p;
    p.Caption = QStringLiteral("SBER - Orders");
    p.NoRowCount = NoRowCount;
    p.RowCount = Rows;
    p.ValueSetFilter = Sets;
    p.OwnFilter = Own;
    p.UserFilterActive = User;
    p.TableFlags = Flags;
    p.OverflowText = QStringLiteral("overflow");
    p.LowMemoryText = QStringLiteral("low memory");
    return p;
  };
  using marketdata::mmfLowMemory;
  using marketdata::mmfOverflow;
  // Only one memory warning is appended, and overflow wins when both flags are set.
  const Case cases[] = {
      {"row count", parts(false, 1234567, false, false, false, {}), "1 234 567 - SBER - Orders"},
      {"no view", parts(false, 0, false, false, false, {}), "0 - SBER - Orders"},
      {"no row count", parts(true, 1234567, false, false, false, {}), "SBER - Orders"},
      {"value sets and user filter", parts(false, 12, true, true, true, {}), "* [12 - SBER - Orders]"},
      {"own filter", parts(true, 12, false, true, false, {}), "{SBER - Orders}"},
      {"overflow before low memory", parts(true, 0, false, false, true, {mmfOverflow, mmfLowMemory}),
       "* SBER - Orders - overflow"},
      {"low memory", parts(false, 5, false, false, false, {mmfLowMemory}), "5 - SBER - Orders - low memory"},
  };
  // Fixes the separators, so that 1234567 reads "1 234 567" whatever the machine's locale is.
  rtl::TFormatSettings settings = rtl::TFormatSettings::Invariant();
  settings.ThousandSeparator = u' ';
  settings.DecimalSeparator = u',';
  rtl::ScopedFormatSettings scoped(settings);
  for (const Case& c : cases) EXPECT_EQ(windows::BrowseCaption(c.Parts), QString::fromLatin1(c.Expect)) << c.Title;
  // The base caption keeps the row count but leaves out filter marks and the overflow text,
  // although both are set here.
  EXPECT_EQ(windows::BrowseBaseCaption(parts(false, 1000, true, false, true, {mmfOverflow})),
            QStringLiteral("1 000 - SBER - Orders"));
}

// The first grid column of a field decides whether the field is shown.
TEST(BrowseTexts, OrderColumnsOfTheGrid) {
  windows::testing::EnsureApplication();
  controls::TVyxGrid grid;
  // "price" is the same field as PRICE apart from case, so its visible column can't bring back the
  // field that the earlier hidden one ruled out.
  const std::pair<const char*, bool> columns[] = {
      {"SECCODE", true}, {"PRICE", false}, {"price", true}, {"FIRMID", true}};
  for (const auto& [field, visible] : columns) {
    controls::TVyxGridColumn* column = grid.Columns()->Add();
    column->SetMapping(QString::fromLatin1(field));
    // A local copy of the options; the change counts only once SetOptions hands it back.
    controls::TDrunColumnOptions options = column->Options();
    if (visible)
      options.Include(controls::dcoVisible);
    else
      options.Exclude(controls::dcoVisible);
    column->SetOptions(options);
  }
  const TResolveOrderColumns order = windows::OrderColumnsOf(*grid.Columns(), true);
  EXPECT_TRUE(order.HasColumns);
  EXPECT_EQ(order.VisibleFields, QStringList({"SECCODE", "FIRMID"}));
  EXPECT_TRUE(order.IsVisible(QStringLiteral("firmid")));
  EXPECT_FALSE(order.IsVisible(QStringLiteral("PRICE")));
}

}  // namespace browse_texts_test
