// The main window's command catalogue as the terminal defines it: each
// action's kind, caption, short cut, category, roles, parameters, table
// window and context menu, the menu bar's order, the "&Table" menu filled by
// category and by the user's role, and the loader's refusal of a bad document.
#include "shell/main_actions.h"

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

#include "controls/actions/display_actions.h"
#include "controls/actions/multi_action.h"
#include "forms/forms_test_helpers.h"
#include "foundation/application/action_lists.h"
#include "foundation/style/color_schemes.h"
#include "rtl/exceptions.h"
#include "table/params.h"
#include "table_actions/action_group.h"

namespace shell {
namespace main_actions_test {

using namespace controls;

// The kinds as the catalogue names them.
enum class Kind { Plain, FileExit, Simple, Browse, Execute, Chart, Multi };

// One expected catalogue row. The tests take an entry's position in the array as the action's
// position in the list, so moving a row is a change of expectation just as editing one is. An
// empty ShortCut means the action has none.
struct CatalogueCase {
  const char* Name;
  Kind ActionKind;
  const char* Caption;
  const char* ShortCut;
  const char* Category;
  // The exact set the action must carry, not a minimum: a role too many fails as much as one too
  // few.
  TVyxActionRoles Roles;
};

// The whole set that Without() subtracts from. A role left out here is also missing from each set
// built with Without(), so a new role has to be added here before those rows can expect it.
constexpr TVyxActionRoles kEveryRole = {apTechAdmin,   apRorede,     apClearingAdmin, apRegRorede, apCentralBank,
                                        apFirmManager, apTrader,     apInvestor,      apClearingManager,
                                        apSuperUser,   apRiskManager, apMarketWatch,  apFfmsInspector};
// Names a role set by what it leaves out. The argument is taken away from a copy of kEveryRole:
// Without({apSuperUser, apRiskManager, apMarketWatch, apFfmsInspector}), used for "Currs", leaves
// 9 of the 13 roles.
constexpr TVyxActionRoles Without(TVyxActionRoles Roles) {
  TVyxActionRoles result = kEveryRole;
  result.Exclude(Roles);
  return result;
}
// An empty set means no restriction, which is not the same as kEveryRole. The table menu test
// shows the difference: "Boards" has the empty set and appears even when the role is an empty
// string, while "Currs" lists its roles and does not.
constexpr TVyxActionRoles kAll = {};
constexpr TVyxActionRoles kTraders = {apFirmManager, apTrader};
// Shared by the firm filter, the order queries and "Schedule". This is why the table menu test
// expects "Schedule" for TechAdmin and FsfrInspect but not for Trader.
constexpr TVyxActionRoles kFirmFilterRoles = {apTechAdmin,   apRorede,       apClearingAdmin,
                                              apRegRorede,   apCentralBank,  apFfmsInspector};
// Has no role in common with kTraders. "AdminMsgPacket" and "OrderPacket" both use Ctrl+F2, and
// with these sets no single role is listed for both of them.
constexpr TVyxActionRoles kMessagePacketRoles = {apTechAdmin, apRorede,      apClearingAdmin, apCentralBank,
                                                 apSuperUser, apRiskManager, apMarketWatch,   apFfmsInspector};
constexpr TVyxActionRoles kTimeSetRoles = {apTechAdmin, apRorede, apClearingAdmin, apCentralBank};
// kTimeSetRoles without apCentralBank: the central bank may set, edit and reset time events, but
// is not listed for changing their time or for opening and closing a trading session.
constexpr TVyxActionRoles kSessionTimeRoles = {apTechAdmin, apRorede, apClearingAdmin};

// The terminal's catalogue, in its order.
const CatalogueCase kCatalogue[] = {
    {"Connect", Kind::Plain, "&Login...", "", "Session", kAll},
    {"Disconnect", Kind::Plain, "L&ogout", "", "Session", kAll},
    {"ExploreVyx", Kind::Plain, "VYX &Explorer", "", "Tools", kAll},
    {"FilterActive", Kind::Plain, "Filter &Active", "Ctrl+Space", "Data", kAll},
    {"FilterBuilder", Kind::Plain, "&Filter...", "", "Data", kAll},
    {"IncludeSecsInValueSet", Kind::Plain, "&Show Security", "", "Tools", kAll},
    {"FilterColumn", Kind::Plain, "C&olumn Filter...", "Ctrl+G", "Data", kAll},
    {"Preferences", Kind::Plain, "&Options...", "Ctrl+O", "Tools", kAll},
    {"Quit", Kind::FileExit, "E&xit", "", "Session", kAll},
    {"SendMsg", Kind::Simple, "&Send Message...", "", "Actions", kAll},
    {"SetupSheets", Kind::Plain, "Set&up Sheets...", "Ctrl+B", "Tools", kAll},
    {"NewSheet", Kind::Plain, "&New Sheet...", "", "View", kAll},
    {"SetupToolbars", Kind::Plain, "Customi&ze...", "", "View", kAll},
    {"EditValueSets", Kind::Simple, "&Data Sets...", "", "Tools", kAll},
    {"Boards", Kind::Browse, "Boards", "", "Tables.MarketData", kAll},
    {"BCMessages", Kind::Browse, "&Messages", "", "Tables", kAll},
    {"Secs", Kind::Browse, "&Securities", "", "Tables.MarketData", kAll},
    {"Firms", Kind::Browse, "&Firms", "", "Tables.MarketData", kAll},
    {"AllTrades", Kind::Browse, "All Trades", "", "Tables.MarketData", {apFirmManager, apTrader, apInvestor}},
    {"UseValueSets", Kind::Plain, "A&pply Data Sets", "Ctrl+Shift+Space", "Tools", kAll},
    {"ChangePwd", Kind::Simple, "Change &Password...", "", "Session", kAll},
    {"ExcludeSecsFromValueSet", Kind::Plain, "&Hide Security(s)", "", "Tools", kAll},
    {"DesktopLoad", Kind::Plain, "&Load Desktop...", "", "Tools", kAll},
    {"DesktopSave", Kind::Plain, "&Save Desktop...", "", "Tools", kAll},
    {"TableFind", Kind::Plain, "F&ind...", "Ctrl+F", "Data", kAll},
    {"ExportToFile", Kind::Plain, "&File...", "Ctrl+S", "Data", kAll},
    {"NextSheet", Kind::Plain, "Next Sheet", "Alt+Right", "View", kAll},
    {"PrevSheet", Kind::Plain, "Previous Sheet", "Alt+Left", "View", kAll},
    {"FirstSheet", Kind::Plain, "First Sheet", "Alt+Home", "View", kAll},
    {"LastSheet", Kind::Plain, "Last Sheet", "Alt+End", "View", kAll},
    {"BackSheet", Kind::Plain, "Return to Previous Sheet", "Alt+Backspace", "View", kAll},
    {"TransLog", Kind::Browse, "&Transaction Log", "", "Session", kAll},
    {"ViewTransParams", Kind::Plain, "&Details...", "", "Session", kAll},
    {"SetupStyles", Kind::Plain, "&Properties...", "", "Window", kAll},
    {"HelpContents", Kind::Plain, "&Contents", "", "Help", kAll},
    {"HelpAbout", Kind::Plain, "&About...", "", "Help", kAll},
    {"ExportToClipboard", Kind::Plain, "&Clipboard", "Ctrl+Shift+C", "Data", kAll},
    {"ValidationSetup", Kind::Simple, "Order &Validation...", "", "Tools", kTraders},
    {"ValidationView", Kind::Browse, "Order Validation &Parameters", "", "Tools", kTraders},
    {"ValidationEdit", Kind::Simple, "&Edit...", "", "Tools", kAll},
    {"ValidationAdd", Kind::Simple, "&Add/Load...", "", "Tools", kAll},
    {"ValidationDelete", Kind::Simple, "&Delete", "Del", "Tools", kAll},
    {"ValidationDeleteAll", Kind::Execute, "Delete A&ll...", "", "Tools", kAll},
    {"Full_Screen", Kind::Plain, "&Full Screen Mode", "F11", "View", kAll},
    {"FullScreenMinimize", Kind::Plain, "Minimize", "", "View", kAll},
    {"FullScreenRestore", Kind::Plain, "Restore", "", "View", kAll},
    {"FullScreenClose", Kind::Plain, "Close", "", "View", kAll},
    {"MessageView", Kind::Simple, "&View Message...", "", "Actions", kAll},
    {"OrderPacket", Kind::Simple, "Enter Order &Packet...", "Ctrl+F2", "Actions", kTraders},
    {"AdminMsgPacket", Kind::Simple, "Enter Message &Packet...", "Ctrl+F2", "Admin.Admin", kMessagePacketRoles},
    {"FirmFilterList", Kind::Simple, "Firm Filter &List...", "", "Tools", kFirmFilterRoles},
    {"FilterByFirm", Kind::Simple, "Apply &Firm Filter", "F8", "Tools", kFirmFilterRoles},
    {"BoardTotals", Kind::Simple, "&Board Totals...", "", "Query", kAll},
    {"Schedule", Kind::Browse, "Rorede S&chedule", "", "Tables", kFirmFilterRoles},
    {"SecTotals", Kind::Simple, "&Security by Board Totals...", "", "Query", kAll},
    {"ScheduleAppend", Kind::Plain, "&Append...", "Ins", "Tools", kAll},
    {"ScheduleModify", Kind::Plain, "&Display...", "Return", "Tools", kAll},
    {"ScheduleRemove", Kind::Plain, "&Remove...", "Del", "Tools", kAll},
    {"CopyWindow", Kind::Plain, "&New Window", "Ctrl+N", "Window", kAll},
    {"RefreshTable", Kind::Plain, "&Refresh", "F5", "Tools", kAll},
    {"UpdateReminder", Kind::Browse, "Application &Update Available...", "", "Tools", kAll},
    {"AcceptPacket", Kind::Simple, "Accept Order &Packet...", "", "Actions", kTraders},
    {"HelpSupport", Kind::Plain, "Technical &Support", "", "Help", kAll},
    {"ServerInfo", Kind::Plain, "Connection &Info...", "", "Session", kAll},
    {"GoToWindow", Kind::Plain, "&Go to Window...", "Alt+0", "Window", kAll},
    {"SaveToPacket", Kind::Simple, "Sa&ve to Order Packet...", "Ctrl+Shift+F2", "Actions", kTraders},
    {"RearrangeWindows", Kind::Plain, "C&ustom...", "", "Window", kAll},
    {"CloseWindow", Kind::Plain, "&Close", "Ctrl+F4", "Window", kAll},
    {"CopyObject", Kind::Plain, "&Copy Image", "Ctrl+C", "Data", kAll},
    {"TileWindows", Kind::Plain, "&Tile", "", "Window", kAll},
    {"CascadeWindows", Kind::Plain, "&Cascade", "", "Window", kAll},
    {"FoundSecurities", Kind::Browse, "Fo&und Securities", "", "Tables.MarketData", kAll},
    {"AlwaysOnTop", Kind::Plain, "On &Top of All Sheets", "", "Window", kAll},
    {"CopyCell", Kind::Plain, "&Copy Cell", "Ctrl+C", "Data", kAll},
    {"CopyGroup", Kind::Multi, "CopyGroup", "Ctrl+C", "Data", kAll},
    {"AggTradesChart", Kind::Chart, "All Trades C&hart", "", "Charts", kAll},
    {"MakeActionsList", Kind::Plain, "Make Actions List", "", "Tools", kAll},
    {"OneOrderInfo", Kind::Simple, "Get Order Information...", "", "Query", kFirmFilterRoles},
    {"OneOrderBrowse", Kind::Browse, "Order information", "", "Query", kFirmFilterRoles},
    {"ViewPurgedOrders", Kind::Simple, "View Purged Orders...", "", "Query", kFirmFilterRoles},
    {"AdminTimeSet", Kind::Execute, "&New Time Event...", "", "Admin.Admin", kTimeSetRoles},
    {"AdminTimeEdit", Kind::Execute, "&Edit Time Event...", "", "Admin.Admin", kTimeSetRoles},
    {"AdminTimeChangeTime", Kind::Execute, "&Change Time/Sequence for Events...", "", "Admin.Admin", kSessionTimeRoles},
    {"AdminTimeConfirm", Kind::Execute, "Con&firm Time Event", "", "Admin.Admin", {apTechAdmin, apRorede, apCentralBank}},
    {"AdminTimeReset", Kind::Execute, "&Delete Time Event", "", "Admin.Admin", kTimeSetRoles},
    {"SaveSessionSnapshot", Kind::Plain, "&Save Session Snapshot...", "", "Session", kAll},
    {"Currs", Kind::Browse, "Currency Rates", "", "Tables.MarketData",
     Without({apSuperUser, apRiskManager, apMarketWatch, apFfmsInspector})},
    {"TradeTime", Kind::Browse, "Trade Time", "", "Tables.MarketData", kAll},
    {"SecondaryFailure", Kind::Browse, "Error connecting to Clearing System", "", "Session", kAll},
    {"SecondaryUnavail", Kind::Browse, "Clearing System temporarily  unavailable", "", "Session", kAll},
    {"RiskFirms", Kind::Browse, "Firms (clear. sys.)", "", "Tables.Clearing",
     {apTechAdmin, apRorede, apClearingAdmin, apRegRorede, apCentralBank}},
    {"AdminTimeSecNormal", Kind::Execute, "Open Trading Session", "", "Admin.Admin", kSessionTimeRoles},
    {"AdminTimeSecClose", Kind::Execute, "Close Trading Session", "", "Admin.Admin", kSessionTimeRoles},
    {"Orderbook", Kind::Browse, "Order &Book", "", "Tables.MarketData", kAll},
    {"TradingStatuses", Kind::Browse, "Trade Time History", "", "Tables.MarketData",
     Without({apInvestor, apClearingManager, apSuperUser, apRiskManager, apMarketWatch, apFfmsInspector})},
};

// Gives each test a newly built catalogue. GoogleTest makes a new fixture object per test, so a
// test may disable an action, bind group items or connect to a signal without the next one seeing
// it.
class MainActions : public ::testing::Test {
protected:
  void SetUp() override {
    // Has to come first: the tests build QMenu and QMenuBar objects, and Qt widgets may be created
    // only when an application object exists.
    EnsureFormsApplication();
    AddMainActions(&owner, list);
  }

  // Finds an action by its object name and casts it to the class asked for. The result is null
  // when the action is of another class, so a failed ASSERT_NE can mean the wrong kind as well as
  // a wrong name. A base class may be asked for too, as the parameter test does with
  // TVyxContextAction to handle several kinds in one loop.
  template <class T = TVyxBrowseAction>
  T* Action(const char* Name) {
    return qobject_cast<T*>(FindMainAction(list, QString::fromLatin1(Name)));
  }

  // Parent of the actions, and of the context menu groups that are looked up through it. It is
  // declared before the list, so it is destroyed after it: the list goes first, while the actions
  // still exist, and then the owner deletes them as its children.
  QObject owner;
  foundation::TActionList list;
};

// Sorts an action into a kind by trying one class after another. The order matters: qobject_cast
// also accepts derived classes, so a base class tested too early would claim the actions of the
// classes below it. Put a new kind ahead of any class it derives from, and keep the fall-through
// to Plain last.
Kind KindOf(QAction* Action) {
  if (qobject_cast<TVyxBrowseAction*>(Action)) return Kind::Browse;
  if (qobject_cast<TVyxExecuteAction*>(Action)) return Kind::Execute;
  if (qobject_cast<TVyxChartAction*>(Action)) return Kind::Chart;
  if (qobject_cast<TVyxMultiAction*>(Action)) return Kind::Multi;
  if (qobject_cast<TVyxSimpleAction*>(Action)) return Kind::Simple;
  // FileExit is recognised by Qt's quit role and not by a class of its own. An action that passes
  // all the casts and lacks that role, such as "CopyCell", counts as Plain.
  return Action->menuRole() == QAction::QuitRole ? Kind::FileExit : Kind::Plain;
}

// Compares the list with kCatalogue position by position. Count and name are asserted, so the test
// stops there, while the other properties are only expected, so one run reports every difference
// in them.
TEST_F(MainActions, CatalogueHoldsEachActionInOrderAsTheTerminalDefinesIt) {
  // Must stop the test on a mismatch, because the loop below uses the list's count to index
  // kCatalogue and a longer list would read past its end.
  ASSERT_EQ(list.Count(), int(std::size(kCatalogue)));
  for (int i = 0; i < list.Count(); ++i) {
    const CatalogueCase& c = kCatalogue[i];
    QAction* action = list.Action(i);
    // One action inserted or dropped shifts all that follow. Stopping at the first wrong name
    // reports the place where the order breaks instead of a flood of unrelated differences after
    // it.
    ASSERT_EQ(action->objectName(), QString::fromLatin1(c.Name)) << i;
    EXPECT_EQ(action->parent(), &owner) << c.Name;
    EXPECT_EQ(KindOf(action), c.ActionKind) << c.Name;
    EXPECT_EQ(action->text(), QString::fromLatin1(c.Caption)) << c.Name;
    // Compared as key sequences, not as text, so the spelling in the table need only parse to the
    // same keys. An empty string gives an empty sequence, which equals the short cut of an action
    // that has none.
    EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(c.ShortCut))) << c.Name;
    // The category is a dynamic property. One that was never set reads as an empty string, so a
    // forgotten category shows up as a mismatch with the table's text.
    EXPECT_EQ(action->property(kCategoryProperty).toString(), QString::fromLatin1(c.Category)) << c.Name;
    // Only context actions carry roles. Any other action is compared as if it had the empty set,
    // so its row has to say kAll.
    const auto* context = qobject_cast<TVyxContextAction*>(action);
    EXPECT_EQ(context ? context->Roles() : TVyxActionRoles{}, c.Roles) << c.Name;
    // Holds for each table window in the catalogue, which is why the store is not a column of the
    // table.
    if (auto* browse = qobject_cast<TVyxBrowseAction*>(action)) EXPECT_EQ(browse->Store(), QStringLiteral("HB")) << c.Name;
  }
}

// Checks the state right after loading, before any test code has touched the actions. Only actions
// with something special about them are listed, with "Connect" as the ordinary case: visible,
// enabled and not checkable.
TEST_F(MainActions, StatesAndTagsSetAtCreation) {
  struct Case {
    const char* Name;
    // Visible and Enabled are separate because "MessageView" is shown but disabled, while a hidden
    // action has to be written as false in both.
    bool Visible, Enabled, Checkable;
  };
  const Case cases[] = {
      // The toolkit reads a hidden action as disabled.
      {"SetupToolbars", false, false, false}, {"DesktopLoad", false, false, false}, {"DesktopSave", false, false, false},
      {"HelpContents", false, false, false},  {"HelpSupport", false, false, false}, {"Full_Screen", false, false, true},
      {"MessageView", true, false, false},   {"FilterActive", true, true, true},  {"UseValueSets", true, true, true},
      {"AlwaysOnTop", true, true, true},     {"FilterByFirm", true, true, true},  {"FirmFilterList", true, true, true},
      {"Connect", true, true, false},
  };
  for (const Case& c : cases) {
    QAction* action = FindMainAction(list, QString::fromLatin1(c.Name));
    ASSERT_NE(action, nullptr) << c.Name;
    EXPECT_EQ(action->isVisible(), c.Visible) << c.Name;
    EXPECT_EQ(action->isEnabled(), c.Enabled) << c.Name;
    EXPECT_EQ(action->isCheckable(), c.Checkable) << c.Name;
  }
  // The order of this array is the expectation: the index is the tag stored in the action's data,
  // so "NextSheet" carries 0 and "BackSheet" carries 4. Reordering the names changes the numbers
  // they are checked against.
  const char* const sheets[] = {"NextSheet", "PrevSheet", "FirstSheet", "LastSheet", "BackSheet"};
  for (int tag = 0; tag < 5; ++tag) EXPECT_EQ(FindMainAction(list, QString::fromLatin1(sheets[tag]))->data().toInt(), tag);
  // Tool tips are set in two ways: this one is the caption "Set&up Sheets..." without its mnemonic
  // mark, while the one for "DesktopLoad" has wording of its own that differs from the caption
  // "&Load Desktop...".
  EXPECT_EQ(FindMainAction(list, QStringLiteral("SetupSheets"))->toolTip(), QStringLiteral("Setup Sheets..."));
  EXPECT_EQ(FindMainAction(list, QStringLiteral("DesktopLoad"))->toolTip(), QStringLiteral("Load desktop layout"));
}

// Covers the settings that only table windows have. An empty string or a 0 in a row is itself an
// expectation: the catalogue must leave that setting empty, so a field list added to "Boards", for
// instance, fails here.
TEST_F(MainActions, TableWindowsCarryTheirFieldsOrderOptionsAndHelp) {
  using table::TVyxBrowseOptions;
  struct Case {
    const char* Name;
    // Comma-separated and compared with case, in column order. "SECCODE.Text" and "SecCode.Text"
    // are different expectations, so copy the spelling exactly as the catalogue has it.
    const char* Fields;
    const char* Order;
    TVyxBrowseOptions Options;
    const char* HiddenFields;
    int Help;
  };
  // Options common to "BCMessages", "AllTrades" and "TransLog", the tables that keep to their last
  // row.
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
    // Uses the default class of Action(), so a row whose action is no longer a table window gives
    // null and stops the test here, before it is dereferenced.
    TVyxBrowseAction* action = Action(c.Name);
    ASSERT_NE(action, nullptr) << c.Name;
    // Joining the list gives one comparison that covers names, count and order, and prints both
    // full lists when it fails.
    EXPECT_EQ(action->Fields().join(u','), QString::fromLatin1(c.Fields)) << c.Name;
    EXPECT_EQ(action->Order(), QString::fromLatin1(c.Order)) << c.Name;
    // Compares the whole set. An option the row does not mention fails the check too, so "Secs",
    // which has boMultiSelect alone, must not also have boRowHilight.
    EXPECT_EQ(action->Options(), c.Options) << c.Name;
    EXPECT_EQ(action->HiddenFields().join(u','), QString::fromLatin1(c.HiddenFields)) << c.Name;
    EXPECT_EQ(action->HelpContext(), c.Help) << c.Name;
  }
}

// Looks at what a table window carries beyond its columns: parameters the user does not see, and
// the named colour items. Both are found by name, so their order is not checked here.
TEST_F(MainActions, HiddenParametersAndColourItems) {
  struct ParamCase {
    const char* Action;
    const char* Param;
    table::TVyxRelation Relation;
    rtl::Variant Value;
    // Whether the parameter is also marked poCriteria. Of these rows only SYS_MARKETID of
    // "TradeTime" is.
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
    // Values are compared through their text form, which lets one line serve booleans, strings and
    // empty values alike.
    EXPECT_EQ(param->Value().ToString(), c.Value.ToString()) << c.Param;
    // Makes sure that a parameter without a value really has none. Null and empty count as the
    // same here: SYS_EXTERNALSECURITY expects a default-made Variant and must be null or empty,
    // while STATUS expects "D" and must be neither.
    EXPECT_EQ(param->Value().IsNull() || param->Value().IsEmpty(), c.Value.IsNull() || c.Value.IsEmpty()) << c.Param;
    EXPECT_EQ(param->Options().Contains(table::poCriteria), c.Criteria) << c.Param;
  }
  // The opposite case: a table without parameters still has a parameter list, and it is empty.
  EXPECT_EQ(Action("Boards")->Params()->Count(), 0);

  struct ColorCase {
    const char* Action;
    const char* Name;
    const char* Caption;
    // For both colours 0 means that the item sets none of its own. "SentMessages" gives only a
    // background and "NotTraded" only a text colour, while "Up" and "Down" give neither.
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
    // The presence flag is checked in each row, also when no colour is expected, so a colour added
    // to an item such as "Errors" is noticed.
    EXPECT_EQ(item->HasBackColor(), c.Back != 0) << c.Name;
    EXPECT_EQ(item->HasForeColor(), c.Fore != 0) << c.Name;
    // The colour itself is read only when the row names one. For a row with 0 the flag checked
    // above already says all there is to compare.
    if (c.Back) EXPECT_EQ(item->BackColor(), c.Back) << c.Name;
    if (c.Fore) EXPECT_EQ(item->ForeColor(), c.Fore) << c.Name;
  }
  // Find() cannot reveal an extra item, so the count shows that "Up" and "Down" are the only two.
  EXPECT_EQ(Action("Secs")->Colors()->Count(), 2);
}

// Checks the order twice, once as the bare list of names and once as the filled menu, so a name in
// the list that leads to no action would show up as a difference between them.
TEST_F(MainActions, SessionMenuInItsOrder) {
  const QStringList order = {"Connect", "ChangePwd", "TransLog", "ServerInfo", "SaveSessionSnapshot", "Disconnect",
                             "Quit"};
  EXPECT_EQ(SessionMenuItems(), order);
  QMenu menu;
  // An entry from an earlier fill. It has to be gone afterwards: FillSessionMenu replaces the
  // whole content, unlike FillTableMenu, which keeps the items that belong to the menu itself.
  menu.addAction(QStringLiteral("left over"));
  FillSessionMenu(menu, list);
  QStringList shown;
  for (QAction* action : menu.actions()) shown << action->objectName();
  EXPECT_EQ(shown, order);
  // The menu holds the catalogue's own action object and not a copy, so enabling or renaming the
  // action also changes the menu entry.
  EXPECT_EQ(menu.actions()[0], FindMainAction(list, QStringLiteral("Connect")));
}

// The menu as text: an item by its action's name, a sub-menu as "Title[items]".
QString MenuText(const QWidget& Menu) {
  // Walks the entries in display order and calls itself for each sub-menu. An empty sub-menu still
  // appears, as in "&Toolbars[]". The parameter is a QWidget so that the same function can
  // describe a QMenu and a QMenuBar.
  QStringList items;
  for (QAction* action : Menu.actions()) {
    if (QMenu* sub = action->menu())
      items << sub->title() + u'[' + MenuText(*sub) + u']';
    else
      items << action->objectName();
  }
  return items.join(u',');
}

// Shows how category and role together decide the menu. Of the category, the part after "Tables"
// picks the sub-menu, and a plain "Tables" puts the action at the top level. Entries keep the
// catalogue's order, with a sub-menu standing where its first visible action would be: "Clearing"
// follows "Schedule" because "RiskFirms" comes later than "Schedule". Table windows of other
// categories, such as "TransLog" in "Session", stay out.
TEST_F(MainActions, TableMenuByCategoryAndRole) {
  struct Case {
    const char* Role;
    const char* Menu;
  };
  // The roles are chosen for what they lose or gain. Trader alone sees "AllTrades", TechAdmin
  // alone sees "RiskFirms", FsfrInspect has "Schedule" but neither "Currs" nor "TradingStatuses",
  // and the empty role gets only the actions without a role set.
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
  // Two parts after "Tables" must give two nested sub-menus, so the expected text is
  // Firm[Positions[Positions]]: two titles, then the action's own name.
  positions.setProperty(kCategoryProperty, QStringLiteral("Tables.Firm.Positions"));
  TVyxBrowseAction tablesLike;
  tablesLike.setObjectName(QStringLiteral("TablesLike"));
  // Starts with the same letters as "Tables" but is a different category. It must not appear,
  // which shows that the first part of the category has to match as a whole and not just as a
  // prefix.
  tablesLike.setProperty(kCategoryProperty, QStringLiteral("TablesExtra"));
  // A copy extended with the two actions. The catalogue's list stays as it was, so the role cases
  // below run without them.
  QList<QAction*> actions = list.Actions();
  actions << &positions << &tablesLike;

  // Declared after the two local actions and so destroyed before them; the menu never outlives an
  // action it shows.
  QMenu menu;
  QAction* own = menu.addAction(QStringLiteral("Market-makers"));
  // MenuText() shows entries by object name, so the menu's own item needs one to be visible in the
  // expected text. It must stay in front after each refill.
  own->setObjectName(QStringLiteral("Own"));
  for (const Case& c : cases) {
    // Filled again for every logon: nothing of the last one stays, the
    // menu's own items do.
    FillTableMenu(menu, list.Actions(), QString::fromLatin1(c.Role));
    EXPECT_EQ(MenuText(menu), QStringLiteral("Own,") + QString::fromLatin1(c.Menu)) << c.Role;
  }
  // The same menu is filled once more, now with the module's actions. "Positions" was given no
  // roles and so appears for the empty role too.
  FillTableMenu(menu, actions, QString());
  EXPECT_EQ(MenuText(menu), QStringLiteral("Own,Market Data[Boards,Secs,Firms,FoundSecurities,TradeTime,Orderbook],BCMessages,"
                                           "Firm[Positions[Positions]]"));
}

// A parameter's defaults as text: one value, or the values tried in turn joined by "|".
QString Defaults(const table::TVyxParam* Param) {
  // The items take precedence: once a parameter has any, its single value is not shown. TOUSER of
  // "SendMsg" has two and reads "%FROMUSER|%USERID", while ORDERNO of "OneOrderInfo" has none and
  // reads "%ORDERNO".
  if (Param->Items()->Count() == 0) return Param->Value().ToString();
  QStringList values;
  for (int i = 0; i < Param->Items()->Count(); ++i) values << Param->Items()->GetItem(i)->Value().ToString();
  return values.join(u'|');
}

// Checks names, order, visibility and defaults of the parameters in one line of text per action.
// The defaults are compared as the catalogue writes them, with their percent signs, because
// nothing has opened the action and put real values in.
TEST_F(MainActions, ParameterDefaultsFromTheRowAndTheGlobals) {
  struct Case {
    const char* Action;
    const char* Params;  // name=defaults, in order; hidden ones marked "!"
  };
  const Case cases[] = {
      {"SendMsg", "TOUSER=%FROMUSER|%USERID,TOFIRM=%FIRMID"},
      {"EditValueSets", "BOARDID=%BOARDID|%SECBOARD"},
      {"BoardTotals", "BOARDID=%BOARDID|%SECBOARD"},
      {"SecTotals", "SECBOARD=%BOARDID|%SECBOARD"},
      {"ValidationSetup", "SECBOARD=%SECBOARD|%BOARDID,SECCODE=%SECCODE,PARAMETER=%PARAMETER"},
      {"ValidationAdd", ""},
      {"OneOrderInfo", "ORDERNO=%ORDERNO"},
      {"AggTradesChart",
       "!MARKET=%OZTMARKET,SECCODE=%SECCODE|%INDEXCODE|%SECID,SECBOARD=%SECBOARD|%INDEXBOARD|%BOARDID,!BUYSELL=B,"
       "!TRADETYPE=T|G"},
      {"AdminTimeSet", "BOARDID=%SECBOARD|%BOARDID,SECCODE=%SECCODE"},
      {"AdminTimeSecNormal", "BOARDID=%SECBOARD,SECCODE=%SECCODE,TYPE=4"},
      {"AdminTimeSecClose", "BOARDID=%SECBOARD,SECCODE=%SECCODE,TYPE=G"},
      {"TradeTime", "!SYS_MARKETID=%%MARKETID,!STATUS=D"},
  };
  for (const Case& c : cases) {
    // Asks for the common base class, because the rows mix simple, execute, chart and table window
    // actions.
    auto* action = Action<TVyxContextAction>(c.Action);
    ASSERT_NE(action, nullptr) << c.Action;
    QStringList params;
    // An action may have no parameter list at all. The null check in the loop condition lets such
    // an action come out as an empty text, the same as one with an empty list.
    for (int i = 0; action->Params() && i < action->Params()->Count(); ++i) {
      const table::TVyxParam* param = action->Params()->GetItem(i);
      // The brackets around the conditional are needed: + binds tighter than ?:, so without them
      // the name and defaults would be added to the "!" branch only, and visible parameters would
      // come out as empty strings.
      params << (param->Visible() ? QString() : QStringLiteral("!")) + param->Name() + u'=' + Defaults(param);
    }
    EXPECT_EQ(params.join(u','), QString::fromLatin1(c.Params)) << c.Action;
  }
}

// The confirmation is compared as a raw template, so "%d %[event;events]" must still hold its
// placeholders. An empty transaction or confirmation in a row means that the catalogue sets none
// for that action.
TEST_F(MainActions, ExecuteActionsAndTheCopyGroup) {
  struct Case {
    const char* Name;
    const char* Transaction;
    const char* Confirmation;
    table::TVyxExecuteOptions Options;
  };
  const Case cases[] = {
      {"ValidationDeleteAll", "", "delete all records", {table::eoForceConfirm, table::eoHideParams}},
      {"AdminTimeSet", "TdlgTimeSet", "setup time event", {table::eoDialog}},
      {"AdminTimeEdit", "OPR_TIME_RESET", "edit time event", {}},
      {"AdminTimeChangeTime", "", "change time/sequence for %d %[event;events]", {table::eoDialog}},
      {"AdminTimeConfirm", "OPR_TIME_SET", "confirm time event", {}},
      {"AdminTimeReset", "OPR_TIME_RESET", "delete time event", {}},
      {"AdminTimeSecNormal", "TdlgTimeSet", "", {table::eoDialog}},
      {"AdminTimeSecClose", "TdlgTimeSet", "", {table::eoDialog}},
  };
  for (const Case& c : cases) {
    auto* action = Action<TVyxExecuteAction>(c.Name);
    ASSERT_NE(action, nullptr) << c.Name;
    EXPECT_EQ(action->Transaction(), QString::fromLatin1(c.Transaction)) << c.Name;
    EXPECT_EQ(action->Confirmation(), QString::fromLatin1(c.Confirmation)) << c.Name;
    // Compares the full set, so the three rows with {} require that the action has no execute
    // option at all.
    EXPECT_EQ(action->Options(), c.Options) << c.Name;
  }
  // One action that stands for several. "CopyGroup", "CopyCell" and "CopyObject" all carry Ctrl+C,
  // and the group lists the cell first and has it as its default.
  auto* copy = Action<TVyxMultiAction>("CopyGroup");
  // Stops the test unless there are exactly two items, because the next lines read items 0 and 1
  // directly.
  ASSERT_EQ(copy->Items()->Count(), 2);
  // Compared by pointer: the group has to refer to the catalogue's own actions, found here through
  // their common base class.
  EXPECT_EQ(copy->Items()->GetItem(0)->Action(), Action<table::TContainedAction>("CopyCell"));
  EXPECT_EQ(copy->Items()->GetItem(1)->Action(), Action<table::TContainedAction>("CopyObject"));
  EXPECT_EQ(copy->DefaultAction(), Action<table::TContainedAction>("CopyCell"));
}

// A group as text: each item's action name ("-" for none) with its options' initials.
QString GroupText(const table::TVyxActionGroup* Group) {
  // The option marks are added in a fixed order, whatever order the catalogue lists them in. The
  // expected text therefore always reads "MessageView(default)(record)" and never the other way
  // round.
  QStringList items;
  for (int i = 0; i < Group->Items()->Count(); ++i) {
    const table::TVyxActionItem* item = Group->Items()->GetItem(i);
    // An item without an action is a normal state: it can stay that way for good or be a slot that
    // gets its action later, so it must not be dereferenced unchecked.
    QString text = item->Action() ? item->Action()->objectName() : QStringLiteral("-");
    if (item->Options().Contains(table::aoDefault)) text += QStringLiteral("(default)");
    if (item->Options().Contains(table::aoRequireRecord)) text += QStringLiteral("(record)");
    if (item->Options().Contains(table::aoNoImage)) text += QStringLiteral("(no image)");
    items << text;
  }
  return items.join(u',');
}

// Each group is checked for its items and for the windows that show it, and then the two open
// slots of "ctxSecs" are filled to show that binding works after loading.
TEST_F(MainActions, ContextMenusOfTheMainWindowsTables) {
  struct Case {
    const char* Group;
    const char* Items;
    const char* Windows;  // the browse actions showing it
  };
  // In "ctxSecs" the two kinds of empty item can be told apart: the last two, marked (no image),
  // wait for the alerts actions, while the plain "-" entries are still empty after the binding
  // below.
  const Case cases[] = {
      {"ctxSecs",
       "ExcludeSecsFromValueSet,IncludeSecsInValueSet,EditValueSets,UseValueSets,-,ValidationSetup,-,-(no image),"
       "-(no image)",
       "Secs,FoundSecurities"},
      {"ctxBoards", "EditValueSets,ValidationSetup", "Boards"},
      {"ctxTransLog", "ViewTransParams(default)", "TransLog"},
      {"ctxOrderValidation", "ValidationAdd,ValidationEdit(default),ValidationDelete,ValidationDeleteAll",
       "ValidationView"},
      {"ctxBCMessages", "MessageView(default)(record),SendMsg", "BCMessages"},
      {"ctxFirms", "FilterByFirm", "Firms,RiskFirms"},
      {"ctxSchedule", "ScheduleAppend,ScheduleModify(default)(record),ScheduleRemove(record)", "Schedule"},
      {"ctxTradeTime", "AdminTimeSet,AdminTimeEdit(default),AdminTimeChangeTime,AdminTimeConfirm,AdminTimeReset",
       "TradeTime"},
  };
  for (const Case& c : cases) {
    // The groups are not in the action list. They are children of the owner and are found by
    // object name.
    auto* group = owner.findChild<table::TVyxActionGroup*>(QString::fromLatin1(c.Group));
    ASSERT_NE(group, nullptr) << c.Group;
    EXPECT_EQ(GroupText(group), QString::fromLatin1(c.Items)) << c.Group;
    // Windows can share one group: "Secs" and "FoundSecurities" must both return the very same
    // object, so a later change to the group, such as the binding below, reaches each window that
    // shows it.
    for (const QString& window : QString::fromLatin1(c.Windows).split(u','))
      EXPECT_EQ(Action(window.toLatin1().constData())->Actions(), group) << c.Group << " " << window.toStdString();
  }
  // A table window without a context menu has a null group, not an empty one, so callers of
  // Actions() must be ready for null.
  EXPECT_EQ(Action("AllTrades")->Actions(), nullptr);

  // The alerts module's actions take their slots once they exist.
  table::TContainedAction append, alerts;
  append.setObjectName(QStringLiteral("AlertAppend"));
  alerts.setObjectName(QStringLiteral("Alerts"));
  // The function passed in turns a name into an action and returns null for names it does not
  // know. The expected text below shows the effect: the two slots are filled, and the items bound
  // during loading stay as they are.
  BindGroupItems(MainActionCatalogue(), &owner, [&](const QString& Name) -> table::TContainedAction* {
    if (Name == QLatin1String("AlertAppend")) return &append;
    return Name == QLatin1String("Alerts") ? &alerts : nullptr;
  });
  // The (no image) marks are still there, so binding sets only the action of an item and leaves
  // its options alone.
  EXPECT_EQ(GroupText(owner.findChild<table::TVyxActionGroup*>(QStringLiteral("ctxSecs"))),
            QStringLiteral("ExcludeSecsFromValueSet,IncludeSecsInValueSet,EditValueSets,UseValueSets,-,"
                           "ValidationSetup,-,AlertAppend(no image),Alerts(no image)"));
}

// Builds the bar onto one that already has a "Tools" menu, the harder case: existing menus have to
// be found, retitled and moved to their place without losing what they hold.
TEST_F(MainActions, MenuBarInItsOrder) {
  QMenuBar bar;
  // Menus the window's layout made before keep what was added to them.
  QMenu* tools = bar.addMenu(QStringLiteral("Tools"));
  // The object name ties this menu to the catalogue's entry. The title cannot do so, since it
  // changes from "Tools" to "Too&ls" during the build.
  tools->setObjectName(QStringLiteral("ToolsMenu"));
  QMenu* plugins = tools->addMenu(QStringLiteral("Plugins"));
  plugins->setObjectName(QStringLiteral("PluginsMenu"));
  // Put in before the build and expected after it, as "Plu&gins[Plugin1]": the sub-menu gets its
  // new title and place but keeps its content.
  plugins->addAction(QStringLiteral("a plug-in"))->setObjectName(QStringLiteral("Plugin1"));
  QStringList toggles;
  // The catalogue does not hold the toolbar toggles, so the builder asks this function for them,
  // handing over name, caption and parent. Each call is noted, so the test can also tell how often
  // and in which order it was asked.
  BuildMainMenu(MainActionCatalogue(), bar, list, [&](const QString& Name, const QString& Caption, QObject* Parent) {
    toggles << Name + u':' + Caption;
    auto* toggle = new QAction(Caption, Parent);
    // Needed for the expected text, which identifies a toggle by its object name.
    toggle->setObjectName(Name);
    return toggle;
  });
  // Exactly one request for each toggle; a second one for the same name would lengthen the list
  // and fail.
  EXPECT_EQ(toggles, QStringList({QStringLiteral("StatusToolbar:&Status Bar"), QStringLiteral("SheetsToolbar:S&heets")}));
  // Roles play no part in the build: trader and administrator menus stand side by side, and
  // "SendMsg" appears in both. "&Table[]" is empty because its content depends on the role and
  // comes from FillTableMenu().
  const QString expected = QStringLiteral(
      "&Session[Connect,ChangePwd,TransLog,ServerInfo,SaveSessionSnapshot,Disconnect,Quit],"
      "&View[&Toolbars[],StatusToolbar,SheetsToolbar,NewSheet,Full_Screen],"
      "A&dminAction[SendMsg,AdminMsgPacket],"
      "&Action[SendMsg,OrderPacket,SaveToPacket],"
      "&ClassicTable[Schedule],"
      "&Table[],"
      "&Query[BoardTotals,SecTotals],"
      "Too&ls[ExploreVyx,MakeActionsList,ExcludeSecsFromValueSet,IncludeSecsInValueSet,EditValueSets,UseValueSets,"
      "FirmFilterList,FilterByFirm,Order &Validation Parameters [ValidationSetup,ValidationView],&Alerts[],DesktopLoad,"
      "DesktopSave,SetupSheets,Preferences,Plu&gins[Plugin1]],"
      "&Data[&Mark With[],FilterBuilder,FilterColumn,FilterActive,TableFind,CopyGroup,&Save[ExportToFile,"
      "ExportToClipboard],Dynamic &Export[]],"
      "&Window[CopyWindow,&Move to Sheet[],AlwaysOnTop,&Arrange Windows[TileWindows,CascadeWindows,"
      "RearrangeWindows],CloseWindow,SetupStyles,WindowListSeparator],"
      "&Help[HelpContents,HelpSupport,HelpAbout]");
  EXPECT_EQ(MenuText(bar), expected);
  // "Tools" was the only menu at first and so at index 0. Now it is the eighth, and it is still
  // the same object, so pointers taken before the build remain valid.
  EXPECT_EQ(bar.actions()[7]->menu(), tools);

  // An item under a caption of its own runs its action and follows its state.
  QMenu* validation = tools->findChild<QMenu*>(QStringLiteral("ValidationMenu"));
  // This entry shares the object name "ValidationSetup" with the catalogue's action, which is why
  // the menu text lists it so, but its text is "&Setup..." where the catalogue's caption is "Order
  // &Validation...". One QAction has one text, so a second caption needs a second action that is
  // linked to the first.
  QAction* setup = validation->actions()[0];
  EXPECT_EQ(setup->text(), QStringLiteral("&Setup..."));
  EXPECT_EQ(validation->actions()[1]->text(), QStringLiteral("&View..."));
  QAction* target = FindMainAction(list, QStringLiteral("ValidationSetup"));
  int runs = 0;
  // Counts on the catalogue's action while the menu entry is the one triggered, so the count
  // proves that the trigger is passed on, and exactly once.
  QObject::connect(target, &QAction::triggered, [&] { ++runs; });
  setup->trigger();
  EXPECT_EQ(runs, 1);
  // The state is changed on the catalogue's action and read from the menu entry straight away. No
  // event loop runs in between, so the entry has to follow at once through a direct connection.
  target->setEnabled(false);
  EXPECT_FALSE(setup->isEnabled());
}

// Loading is all or nothing: whichever part of a document is wrong, the caller gets the same
// exception type and finds the list and the owner as they were before the call.
TEST(MainActionCatalogue, RefusesAMalformedDocumentAndAddsNothing) {
  // Called here directly because this is a plain TEST, without the fixture whose SetUp() does it
  // for the others.
  EnsureFormsApplication();
  // One fault per document: broken JSON, an unknown kind, role and option, a repeated name, a
  // group item and a context menu that are defined nowhere, an unknown relation, and a colour
  // given as a word. In the document with the repeated name the first action is good by itself, so
  // it also tests that earlier work leaves no trace.
  const char* const documents[] = {
      "{ not json",
      R"({"actions": [{"name": "A", "kind": "gadget"}]})",
      R"({"actions": [{"name": "A", "kind": "simple", "roles": ["apWizard"]}]})",
      R"({"actions": [{"name": "A", "kind": "browse", "options": ["boSparkles"]}]})",
      R"({"actions": [{"name": "A", "kind": "action"}, {"name": "A", "kind": "action"}]})",
      R"({"actions": [{"name": "A", "kind": "multi", "items": ["B"]}]})",
      R"({"actions": [{"name": "A", "kind": "browse", "menu": "ctxNone"}]})",
      R"({"actions": [{"name": "A", "kind": "simple", "params": [{"name": "P", "relation": "prAbout"}]}]})",
      R"({"actions": [{"name": "A", "kind": "chart", "colors": [{"name": "Line", "back": "red"}]}]})",
  };
  for (const char* document : documents) {
    // New for each document, so anything left behind is reported against the document that caused
    // it.
    QObject owner;
    foundation::TActionList list;
    EXPECT_THROW(LoadActionCatalogue(QByteArray(document), &owner, list), rtl::EConvertError) << document;
    EXPECT_EQ(list.Count(), 0) << document;
    // Checked besides the list, because an action or group could be created under the owner
    // without ever being listed.
    EXPECT_TRUE(owner.children().isEmpty()) << document;
  }
}

// These codes are the strings that FillTableMenu() takes as the role; the table menu test passes
// "TechAdmin" and "FsfrInspect". A code cannot be derived by cutting "ap" off the enumerator: that
// works for apTechAdmin, but apClearingAdmin becomes "ClearAdmin" and apFfmsInspector becomes
// "FsfrInspect". Renaming an enumerator must leave its code unchanged.
TEST(MainActionRoles, CodesAsTheAccessRulesWriteThem) {
  EXPECT_EQ(ActionRoleCode(apTechAdmin), QStringLiteral("TechAdmin"));
  EXPECT_EQ(ActionRoleCode(apClearingAdmin), QStringLiteral("ClearAdmin"));
  EXPECT_EQ(ActionRoleCode(apClearingManager), QStringLiteral("ClearManager"));
  EXPECT_EQ(ActionRoleCode(apFfmsInspector), QStringLiteral("FsfrInspect"));
}

}  // namespace main_actions_test
}  // namespace shell
