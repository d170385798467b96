// The main window's session commands and table actions as the terminal's
// catalogue gives them, the "&Session" menu's order, and the "&Table" menu
// filled by category and by the user's role.
#include "shell/main_actions.h"

#include <QMenu>
#include <gtest/gtest.h>

#include "controls/actions/display_actions.h"
#include "forms/forms_test_helpers.h"
#include "foundation/application/action_lists.h"
#include "foundation/style/color_schemes.h"
#include "table/params.h"

namespace shell {
namespace main_actions_test {

using namespace controls;

// The kinds as the catalogue names them.
enum class Kind { Plain, Simple, Browse };

struct CatalogueCase {
  const char* Name;
  Kind ActionKind;
  const char* Caption;
  const char* Category;
  TVyxActionRoles Roles;
  const char* Table;
};

constexpr TVyxActionRoles kEveryRole = {apTechAdmin,   apRorede,     apClearingAdmin, apRegRorede, apCentralBank,
                                        apFirmManager, apTrader,     apInvestor,      apClearingManager,
                                        apSuperUser,   apRiskManager, apMarketWatch,  apFfmsInspector};
constexpr TVyxActionRoles Without(TVyxActionRoles Roles) {
  TVyxActionRoles result = kEveryRole;
  result.Exclude(Roles);
  return result;
}
constexpr TVyxActionRoles kFirmFilterRoles = {apTechAdmin,   apRorede,       apClearingAdmin,
                                              apRegRorede,   apCentralBank,  apFfmsInspector};

// In catalogue order; none of these has a short cut (the main window gives those it binds).
const CatalogueCase kCatalogue[] = {
    {"Connect", Kind::Plain, "&Login...", "Session", {}, ""},
    {"Disconnect", Kind::Plain, "L&ogout", "Session", {}, ""},
    {"Quit", Kind::Plain, "E&xit", "Session", {}, ""},
    {"Boards", Kind::Browse, "Boards", "Tables.MarketData", {}, "BOARDS"},
    {"BCMessages", Kind::Browse, "&Messages", "Tables", {}, "BCMESSAGES"},
    {"Secs", Kind::Browse, "&Securities", "Tables.MarketData", {}, "SECURITIES"},
    {"Firms", Kind::Browse, "&Firms", "Tables.MarketData", {}, "FIRMS"},
    {"AllTrades", Kind::Browse, "All Trades", "Tables.MarketData", {apFirmManager, apTrader, apInvestor},
     "ALL_TRADES"},
    {"ChangePwd", Kind::Simple, "Change &Password...", "Session", {}, ""},
    {"OrderPacket", Kind::Plain, "Enter Order &Packet...", "Actions", {apFirmManager, apTrader}, ""},
    {"TransLog", Kind::Browse, "&Transaction Log", "Session", {}, "SYS_TRANSLOG"},
    {"ValidationView", Kind::Browse, "Order Validation &Parameters", "Tools", {apFirmManager, apTrader},
     "SYS_VALIDATION"},
    {"Schedule", Kind::Browse, "Rorede S&chedule", "Tables", kFirmFilterRoles, "SYS_SCHEDULE"},
    {"UpdateReminder", Kind::Browse, "Application &Update Available...", "Tools", {}, ""},
    {"ServerInfo", Kind::Plain, "Connection &Info...", "Session", {}, ""},
    {"MakeActionsList", Kind::Plain, "Make Actions List", "Tools", {}, ""},
    {"DesktopLoad", Kind::Plain, "&Load Desktop...", "Tools", {}, ""},
    {"DesktopSave", Kind::Plain, "&Save Desktop...", "Tools", {}, ""},
    {"SetupSheets", Kind::Plain, "Set&up Sheets...", "Tools", {}, ""},
    {"NewSheet", Kind::Plain, "&New Sheet...", "View", {}, ""},
    {"GoToWindow", Kind::Plain, "&Go to Window...", "Window", {}, ""},
    {"FoundSecurities", Kind::Browse, "Fo&und Securities", "Tables.MarketData", {}, "SYS_SEARCHRESULTS"},
    {"OneOrderBrowse", Kind::Browse, "Order information", "Query", kFirmFilterRoles, "ONEORDER"},
    {"SaveSessionSnapshot", Kind::Plain, "&Save Session Snapshot...", "Session", {}, ""},
    {"Currs", Kind::Browse, "Currency Rates", "Tables.MarketData",
     Without({apSuperUser, apRiskManager, apMarketWatch, apFfmsInspector}), "CURRENCY"},
    {"TradeTime", Kind::Browse, "Trade Time", "Tables.MarketData", {}, "TRADETIME"},
    {"SecondaryFailure", Kind::Browse, "Error connecting to Clearing System", "Session", {}, ""},
    {"SecondaryUnavail", Kind::Browse, "Clearing System temporarily  unavailable", "Session", {}, ""},
    {"RiskFirms", Kind::Browse, "Firms (clear. sys.)", "Tables.Clearing",
     {apTechAdmin, apRorede, apClearingAdmin, apRegRorede, apCentralBank}, "RISK_FIRMS"},
    {"Orderbook", Kind::Browse, "Order &Book", "Tables.MarketData", {}, "EXT_ORDERBOOK"},
    {"TradingStatuses", Kind::Browse, "Trade Time History", "Tables.MarketData",
     Without({apInvestor, apClearingManager, apSuperUser, apRiskManager, apMarketWatch, apFfmsInspector}),
     "TRADINGSTATUS"},
    {"TileWindows", Kind::Plain, "&Tile", "Window", {}, ""},
    {"CascadeWindows", Kind::Plain, "&Cascade", "Window", {}, ""},
    {"RearrangeWindows", Kind::Plain, "C&ustom...", "Window", {}, ""},
};

class MainActions : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    AddMainActions(&owner, list);
  }

  template <class T = TVyxBrowseAction>
  T* Action(const char* Name) {
    return qobject_cast<T*>(FindMainAction(list, QString::fromLatin1(Name)));
  }

  QObject owner;
  foundation::TActionList list;
};

Kind KindOf(QAction* Action) {
  if (qobject_cast<TVyxBrowseAction*>(Action)) return Kind::Browse;
  if (qobject_cast<TVyxSimpleAction*>(Action)) return Kind::Simple;
  return Kind::Plain;
}

TEST_F(MainActions, CatalogueHoldsEachActionInOrderAsTheTerminalDefinesIt) {
  ASSERT_EQ(list.Count(), int(std::size(kCatalogue)));
  for (int i = 0; i < list.Count(); ++i) {
    const CatalogueCase& c = kCatalogue[i];
    QAction* action = list.Action(i);
    ASSERT_EQ(action->objectName(), QString::fromLatin1(c.Name)) << i;
    EXPECT_EQ(action->parent(), &owner) << c.Name;
    EXPECT_EQ(KindOf(action), c.ActionKind) << c.Name;
    EXPECT_EQ(action->text(), QString::fromLatin1(c.Caption)) << c.Name;
    EXPECT_TRUE(action->shortcut().isEmpty()) << c.Name;
    EXPECT_EQ(action->property(kCategoryProperty).toString(), QString::fromLatin1(c.Category)) << c.Name;
    if (auto* context = qobject_cast<TVyxContextAction*>(action))
      EXPECT_EQ(context->Roles(), c.Roles) << c.Name;
    if (auto* browse = qobject_cast<TVyxBrowseAction*>(action)) {
      EXPECT_EQ(browse->Store(), QStringLiteral("HB")) << c.Name;
      EXPECT_EQ(browse->Table(), QString::fromLatin1(c.Table)) << c.Name;
    }
  }
}

TEST_F(MainActions, TableWindowsCarryTheirFieldsOrderOptionsAndHelp) {
  using table::TVyxBrowseOptions;
  struct Case {
    const char* Name;
    const char* Fields;
    const char* Order;
    TVyxBrowseOptions Options;
    const char* HiddenFields;
    int Help;
  };
  const TVyxBrowseOptions log = {table::boKeepOnLast, table::boRowHilight};
  const TVyxBrowseOptions plain = {table::boRowHilight};
  const Case cases[] = {
      {"Boards", "", "", plain, "", 0},
      {"BCMessages", "", "", log, "", 0},
      {"Secs", "", "", {table::boMultiSelect}, "", 0},
      {"AllTrades", "TradeNo,TradeTime,SecCode.Text,SecBoard.Text,Period,BuySell,Price,Quantity,Value", "", log, "",
       10100},
      {"TransLog", "", "", log, "TimeStamp", 0},
      {"ValidationView",
       "SECCODE.Text,SECBOARD.Text,PARAMETER,VALIDATION,VALUE,PERCENT,MINIMUM,MAXIMUM,PROHIBITBREACH,URGENT",
       "SECCODE.Text,SECBOARD.Text,PARAMETER", {table::boMultiSelect}, "", 10370},
      {"Schedule", "", "FireTime", plain, "", 0},
      {"FoundSecurities", "SECCODE.TEXT,SECBOARD.TEXT,SECBOARD,LOCATION,IS_TRADED", "IS_TRADED DESC,SECBOARD.Text",
       {table::boRowHilight, table::boNoStore}, "", 0},
      {"OneOrderBrowse", "", "", {table::boRowHilight, table::boRefreshable, table::boNoStore}, "", 0},
      {"Currs", "CURRCODE,CURRENCYNAME,CROSSRATE,QUANTITY", "", plain, "", 10970},
      {"TradeTime", "Time,RecID,GroupType,Type,Status,MarketId,BoardId,InstrId,SecCode", "TIME,RECID", plain,
       "Confirmation", 10300},
      {"RiskFirms", "FirmName,FirmId,TypeStr,Type,Status,FULLCOVEREDFLAG", "FirmName", plain, "", 0},
      {"Orderbook", "MYORDERSB,QUANTITYB,PRICEB,BUYSELL,PRICE,PRICES,QUANTITYS,MYORDERSS,QUANTITY,MYORDERS", "",
       plain, "SECBOARD,SECCODE", 0},
      {"TradingStatuses", "Time,SecCode.Text,SecBoard.Text,TradingStatus,EventType", "Time,SecCode.Text,SecBoard.Text",
       plain, "", 10770},
  };
  for (const Case& c : cases) {
    TVyxBrowseAction* action = Action(c.Name);
    ASSERT_NE(action, nullptr) << c.Name;
    EXPECT_EQ(action->Fields().join(u','), QString::fromLatin1(c.Fields)) << c.Name;
    EXPECT_EQ(action->Order(), QString::fromLatin1(c.Order)) << c.Name;
    EXPECT_EQ(action->Options(), c.Options) << c.Name;
    EXPECT_EQ(action->HiddenFields().join(u','), QString::fromLatin1(c.HiddenFields)) << c.Name;
    EXPECT_EQ(action->HelpContext(), c.Help) << c.Name;
  }
}

TEST_F(MainActions, HiddenParametersAndColourItems) {
  struct ParamCase {
    const char* Action;
    const char* Param;
    table::TVyxRelation Relation;
    rtl::Variant Value;
    bool Criteria;
  };
  const ParamCase params[] = {
      {"Secs", "SYS_EXTERNALSECURITY", table::prEE, rtl::Variant(), false},
      {"ValidationView", "SYS_USERSTATUS", table::prEQ, rtl::Variant(true), false},
      {"TradeTime", "SYS_MARKETID", table::prEQ, rtl::Variant(QStringLiteral("%%MARKETID")), true},
      {"TradeTime", "STATUS", table::prNE, rtl::Variant(QStringLiteral("D")), false},
  };
  for (const ParamCase& c : params) {
    table::TVyxParam* param = Action(c.Action)->Params()->Find(QString::fromLatin1(c.Param));
    ASSERT_NE(param, nullptr) << c.Param;
    EXPECT_FALSE(param->Visible()) << c.Param;
    EXPECT_EQ(param->Relation(), c.Relation) << c.Param;
    EXPECT_EQ(param->Value().ToString(), c.Value.ToString()) << c.Param;
    EXPECT_EQ(param->Value().IsNull() || param->Value().IsEmpty(), c.Value.IsNull() || c.Value.IsEmpty()) << c.Param;
    EXPECT_EQ(param->Options().Contains(table::poCriteria), c.Criteria) << c.Param;
  }
  EXPECT_EQ(Action("Boards")->Params()->Count(), 0);

  struct ColorCase {
    const char* Action;
    const char* Name;
    const char* Caption;
    foundation::TAlphaColor Back;
    foundation::TAlphaColor Fore;
  };
  const ColorCase colors[] = {
      {"Secs", "Up", "Last Up", 0, 0},
      {"Secs", "Down", "Last Down", 0, 0},
      {"BCMessages", "SentMessages", "Sent Messages", 0xFFFFFF99, 0},
      {"TransLog", "Errors", "Errors", 0, 0},
      {"FoundSecurities", "NotTraded", "Not Traded", 0, 0xFFA9A9A9},
      {"TradeTime", "Confirm", "Confirmation required", 0, 0},
  };
  for (const ColorCase& c : colors) {
    foundation::TZarelCustomColors* item = Action(c.Action)->Colors()->Find(QString::fromLatin1(c.Name));
    ASSERT_NE(item, nullptr) << c.Name;
    EXPECT_EQ(item->Caption(), QString::fromLatin1(c.Caption)) << c.Name;
    EXPECT_EQ(item->HasBackColor(), c.Back != 0) << c.Name;
    EXPECT_EQ(item->HasForeColor(), c.Fore != 0) << c.Name;
    if (c.Back) EXPECT_EQ(item->BackColor(), c.Back) << c.Name;
    if (c.Fore) EXPECT_EQ(item->ForeColor(), c.Fore) << c.Name;
  }
  EXPECT_EQ(Action("Secs")->Colors()->Count(), 2);
}

TEST_F(MainActions, SessionMenuInItsOrder) {
  const QStringList order = {"Connect", "ChangePwd", "TransLog", "ServerInfo", "SaveSessionSnapshot", "Disconnect",
                             "Quit"};
  EXPECT_EQ(SessionMenuItems(), order);
  QMenu menu;
  menu.addAction(QStringLiteral("left over"));
  FillSessionMenu(menu, list);
  QStringList shown;
  for (QAction* action : menu.actions()) shown << action->objectName();
  EXPECT_EQ(shown, order);
  EXPECT_EQ(menu.actions()[0], FindMainAction(list, QStringLiteral("Connect")));
}

// The menu as text: an item by its action's name, a sub-menu as "Title[items]".
QString MenuText(const QMenu& Menu) {
  QStringList items;
  for (QAction* action : Menu.actions()) {
    if (QMenu* sub = action->menu())
      items << sub->title() + u'[' + MenuText(*sub) + u']';
    else
      items << action->objectName();
  }
  return items.join(u',');
}

TEST_F(MainActions, TableMenuByCategoryAndRole) {
  struct Case {
    const char* Role;
    const char* Menu;
  };
  const Case cases[] = {
      {"Trader",
       "Market Data[Boards,Secs,Firms,AllTrades,FoundSecurities,Currs,TradeTime,Orderbook,TradingStatuses],BCMessages"},
      {"TechAdmin",
       "Market Data[Boards,Secs,Firms,FoundSecurities,Currs,TradeTime,Orderbook,TradingStatuses],BCMessages,Schedule,"
       "Clearing[RiskFirms]"},
      {"FsfrInspect", "Market Data[Boards,Secs,Firms,FoundSecurities,TradeTime,Orderbook],BCMessages,Schedule"},
      {"", "Market Data[Boards,Secs,Firms,FoundSecurities,TradeTime,Orderbook],BCMessages"},
  };
  // A module's table action in a category of its own, and one outside the tables.
  TVyxBrowseAction positions;
  positions.setObjectName(QStringLiteral("Positions"));
  positions.setProperty(kCategoryProperty, QStringLiteral("Tables.Firm.Positions"));
  TVyxBrowseAction tablesLike;
  tablesLike.setObjectName(QStringLiteral("TablesLike"));
  tablesLike.setProperty(kCategoryProperty, QStringLiteral("TablesExtra"));
  QList<QAction*> actions = list.Actions();
  actions << &positions << &tablesLike;

  QMenu menu;
  QAction* own = menu.addAction(QStringLiteral("Market-makers"));
  own->setObjectName(QStringLiteral("Own"));
  for (const Case& c : cases) {
    // Filled again for every logon: nothing of the last one stays, the
    // menu's own items do.
    FillTableMenu(menu, list.Actions(), QString::fromLatin1(c.Role));
    EXPECT_EQ(MenuText(menu), QStringLiteral("Own,") + QString::fromLatin1(c.Menu)) << c.Role;
  }
  FillTableMenu(menu, actions, QString());
  EXPECT_EQ(MenuText(menu), QStringLiteral("Own,Market Data[Boards,Secs,Firms,FoundSecurities,TradeTime,Orderbook],BCMessages,"
                                           "Firm[Positions[Positions]]"));
}

TEST(MainActionRoles, CodesAsTheAccessRulesWriteThem) {
  EXPECT_EQ(ActionRoleCode(apTechAdmin), QStringLiteral("TechAdmin"));
  EXPECT_EQ(ActionRoleCode(apClearingAdmin), QStringLiteral("ClearAdmin"));
  EXPECT_EQ(ActionRoleCode(apClearingManager), QStringLiteral("ClearManager"));
  EXPECT_EQ(ActionRoleCode(apFfmsInspector), QStringLiteral("FsfrInspect"));
}

}  // namespace main_actions_test
}  // namespace shell
