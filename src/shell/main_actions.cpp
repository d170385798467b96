#include "shell/main_actions.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <initializer_list>
#include <span>

#include "controls/actions/display_actions.h"
#include "foundation/application/action_lists.h"
#include "foundation/application/feature_module.h"
#include "foundation/style/color_schemes.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table_actions/contained_action.h"

namespace shell {

namespace {

using controls::TVyxActionRole;
using controls::TVyxActionRoles;
using namespace controls;

enum class TEntryKind { Plain, Simple, Browse };

// One entry of the catalogue. A browse entry's options replace the action's
// default options when HasOptions is set.
struct TEntry {
  const char* Name;
  TEntryKind Kind;
  const char* Caption;
  const char* Category;
  TVyxActionRoles Roles;
  const char* Table = "";
  std::initializer_list<const char*> Fields = {};
  const char* Order = "";
  bool HasOptions = false;
  table::TVyxBrowseOptions Options = {};
  std::initializer_list<const char*> HiddenFields = {};
  int32_t HelpContext = 0;
};

constexpr TVyxActionRoles kAllRoles = TVyxActionRoles::FromBits((1u << (apFfmsInspector + 1)) - 1);

constexpr TVyxActionRoles AllBut(std::initializer_list<TVyxActionRole> Roles) {
  TVyxActionRoles result = kAllRoles;
  for (TVyxActionRole role : Roles) result.Exclude(role);
  return result;
}

// The exchange's and the regulators' roles that see the firm filter and the schedule.
constexpr TVyxActionRoles kExchangeRoles = {apTechAdmin,   apRorede,      apClearingAdmin,
                                            apRegRorede,   apCentralBank, apFfmsInspector};

constexpr table::TVyxBrowseOptions kLogOptions = {table::boKeepOnLast, table::boRowHilight};

const TEntry kCatalogue[] = {
    {"Connect", TEntryKind::Plain, "&Login...", "Session", {}},
    {"Disconnect", TEntryKind::Plain, "L&ogout", "Session", {}},
    {"Quit", TEntryKind::Plain, "E&xit", "Session", {}},
    {"Boards", TEntryKind::Browse, "Boards", "Tables.MarketData", {}, "BOARDS"},
    {"BCMessages", TEntryKind::Browse, "&Messages", "Tables", {}, "BCMESSAGES", {}, "", true, kLogOptions},
    {"Secs", TEntryKind::Browse, "&Securities", "Tables.MarketData", {}, "SECURITIES", {}, "", true,
     {table::boMultiSelect}},
    {"Firms", TEntryKind::Browse, "&Firms", "Tables.MarketData", {}, "FIRMS"},
    {"AllTrades", TEntryKind::Browse, "All Trades", "Tables.MarketData", {apFirmManager, apTrader, apInvestor},
     "ALL_TRADES",
     {"TradeNo", "TradeTime", "SecCode.Text", "SecBoard.Text", "Period", "BuySell", "Price", "Quantity", "Value"},
     "", true, kLogOptions, {}, 10100},
    {"ChangePwd", TEntryKind::Simple, "Change &Password...", "Session", {}},
    {"OrderPacket", TEntryKind::Plain, "Enter Order &Packet...", "Actions", {apFirmManager, apTrader}},
    {"TransLog", TEntryKind::Browse, "&Transaction Log", "Session", {}, "SYS_TRANSLOG", {}, "", true, kLogOptions,
     {"TimeStamp"}},
    {"ValidationView", TEntryKind::Browse, "Order Validation &Parameters", "Tools", {apFirmManager, apTrader},
     "SYS_VALIDATION",
     {"SECCODE.Text", "SECBOARD.Text", "PARAMETER", "VALIDATION", "VALUE", "PERCENT", "MINIMUM", "MAXIMUM",
      "PROHIBITBREACH", "URGENT"},
     "SECCODE.Text,SECBOARD.Text,PARAMETER", true, {table::boMultiSelect}, {}, 10370},
    {"Schedule", TEntryKind::Browse, "Rorede S&chedule", "Tables", kExchangeRoles, "SYS_SCHEDULE", {}, "FireTime"},
    {"UpdateReminder", TEntryKind::Browse, "Application &Update Available...", "Tools", {}},
    {"ServerInfo", TEntryKind::Plain, "Connection &Info...", "Session", {}},
    {"MakeActionsList", TEntryKind::Plain, "Make Actions List", "Tools", {}},
    {"DesktopLoad", TEntryKind::Plain, "&Load Desktop...", "Tools", {}},
    {"DesktopSave", TEntryKind::Plain, "&Save Desktop...", "Tools", {}},
    {"SetupSheets", TEntryKind::Plain, "Set&up Sheets...", "Tools", {}},
    {"NewSheet", TEntryKind::Plain, "&New Sheet...", "View", {}},
    {"GoToWindow", TEntryKind::Plain, "&Go to Window...", "Window", {}},
    {"FoundSecurities", TEntryKind::Browse, "Fo&und Securities", "Tables.MarketData", {}, "SYS_SEARCHRESULTS",
     {"SECCODE.TEXT", "SECBOARD.TEXT", "SECBOARD", "LOCATION", "IS_TRADED"}, "IS_TRADED DESC,SECBOARD.Text", true,
     {table::boRowHilight, table::boNoStore}},
    {"OneOrderBrowse", TEntryKind::Browse, "Order information", "Query", kExchangeRoles, "ONEORDER", {}, "", true,
     {table::boRowHilight, table::boRefreshable, table::boNoStore}},
    {"SaveSessionSnapshot", TEntryKind::Plain, "&Save Session Snapshot...", "Session", {}},
    {"Currs", TEntryKind::Browse, "Currency Rates", "Tables.MarketData",
     AllBut({apSuperUser, apRiskManager, apMarketWatch, apFfmsInspector}), "CURRENCY",
     {"CURRCODE", "CURRENCYNAME", "CROSSRATE", "QUANTITY"}, "", false, {}, {}, 10970},
    {"TradeTime", TEntryKind::Browse, "Trade Time", "Tables.MarketData", {}, "TRADETIME",
     {"Time", "RecID", "GroupType", "Type", "Status", "MarketId", "BoardId", "InstrId", "SecCode"}, "TIME,RECID", false,
     {}, {"Confirmation"}, 10300},
    {"SecondaryFailure", TEntryKind::Browse, "Error connecting to Clearing System", "Session", {}},
    {"SecondaryUnavail", TEntryKind::Browse, "Clearing System temporarily  unavailable", "Session", {}},
    {"RiskFirms", TEntryKind::Browse, "Firms (clear. sys.)", "Tables.Clearing",
     {apTechAdmin, apRorede, apClearingAdmin, apRegRorede, apCentralBank}, "RISK_FIRMS",
     {"FirmName", "FirmId", "TypeStr", "Type", "Status", "FULLCOVEREDFLAG"}, "FirmName"},
    // The fields name the order book's own columns of each display mode.
    {"Orderbook", TEntryKind::Browse, "Order &Book", "Tables.MarketData", {}, "EXT_ORDERBOOK",
     {"MYORDERSB", "QUANTITYB", "PRICEB", "BUYSELL", "PRICE", "PRICES", "QUANTITYS", "MYORDERSS", "QUANTITY",
      "MYORDERS"},
     "", true, {table::boRowHilight}, {"SECBOARD", "SECCODE"}},
    {"TradingStatuses", TEntryKind::Browse, "Trade Time History", "Tables.MarketData",
     AllBut({apInvestor, apClearingManager, apSuperUser, apRiskManager, apMarketWatch, apFfmsInspector}),
     "TRADINGSTATUS", {"Time", "SecCode.Text", "SecBoard.Text", "TradingStatus", "EventType"},
     "Time,SecCode.Text,SecBoard.Text", false, {}, {}, 10770},
    // The "&Arrange Windows" sub-menu of "&Window".
    {"TileWindows", TEntryKind::Plain, "&Tile", "Window", {}},
    {"CascadeWindows", TEntryKind::Plain, "&Cascade", "Window", {}},
    {"RearrangeWindows", TEntryKind::Plain, "C&ustom...", "Window", {}},
};

const char* const kSessionMenu[] = {"Connect",    "ChangePwd",           "TransLog", "ServerInfo",
                                    "SaveSessionSnapshot", "Disconnect", "Quit"};

const char* const kRoleCodes[] = {"TechAdmin",   "Rorede",   "ClearAdmin",   "RegRorede",  "CentralBank",
                                  "FirmManager", "Trader",   "Investor",     "ClearManager", "SuperUser",
                                  "RiskManager", "MarketWatch", "FsfrInspect"};
static_assert(std::size(kRoleCodes) == apFfmsInspector + 1);

// "dark grey" of the named colours.
constexpr foundation::TAlphaColor kDarkGrey = 0xFFA9A9A9;

QString S(const char* Text) { return QString::fromLatin1(Text); }

QStringList Texts(std::initializer_list<const char*> Items) {
  QStringList result;
  for (const char* item : Items) result << S(item);
  return result;
}

foundation::TZarelColors* AddColor(TVyxBrowseAction& Action, const char* Name, const char* Caption) {
  foundation::TZarelColors* item = Action.Colors()->Add();
  item->SetName(S(Name));
  if (Caption) item->SetCaption(S(Caption));
  item->SetAvailable({foundation::zcvBackColor, foundation::zcvForeColor});
  return item;
}

void AddHiddenParam(table::TVyxParams& Params, const char* Name, const rtl::Variant& Value,
                    table::TVyxRelation Relation, table::TVyxParamOptions Options = {}) {
  table::TVyxParam* param = Params.Add(S(Name), Value);
  param->SetRelation(Relation);
  param->SetOptions(Options);
  param->SetVisible(false);
}

// What the table gives beyond the common columns: colour items and hidden parameters.
void CompleteBrowse(TVyxBrowseAction& Action) {
  const QString name = Action.objectName();
  table::TVyxParams params;
  if (name == QLatin1String("Secs")) {
    AddColor(Action, "Up", "Last Up");
    AddColor(Action, "Down", "Last Down");
    AddHiddenParam(params, "SYS_EXTERNALSECURITY", rtl::Variant(), table::prEE);
  } else if (name == QLatin1String("BCMessages")) {
    AddColor(Action, "SentMessages", "Sent Messages")->SetValue(foundation::zcvBackColor, 0xFFFFFF99);
  } else if (name == QLatin1String("TransLog")) {
    AddColor(Action, "Errors", nullptr);
  } else if (name == QLatin1String("ValidationView")) {
    AddHiddenParam(params, "SYS_USERSTATUS", rtl::Variant(true), table::prEQ);
  } else if (name == QLatin1String("FoundSecurities")) {
    AddColor(Action, "NotTraded", "Not Traded")->SetValue(foundation::zcvForeColor, kDarkGrey);
  } else if (name == QLatin1String("TradeTime")) {
    AddColor(Action, "Confirm", "Confirmation required");
    AddHiddenParam(params, "SYS_MARKETID", rtl::Variant(QStringLiteral("%%MARKETID")), table::prEQ,
                   {table::poCriteria});
    AddHiddenParam(params, "STATUS", rtl::Variant(QStringLiteral("D")), table::prNE);
  } else if (name == QLatin1String("Orderbook")) {
    // The colours of the sides and marks of an order book.
    AddColor(Action, "BuyOrders", "Buy Orders")->SetValue(foundation::zcvBackColor, 0xFFD6E8FF);
    AddColor(Action, "SellOrders", "Sell Orders")->SetValue(foundation::zcvBackColor, 0xFFFFDEDE);
    AddColor(Action, "Matching", "Matching Orders")->SetValue(foundation::zcvBackColor, 0xFFFFF2B3);
    AddColor(Action, "Activation", "Waiting for Activation")->SetValue(foundation::zcvForeColor, kDarkGrey);
    AddColor(Action, "MyOrders", "My Orders")->SetValue(foundation::zcvForeColor, 0xFF0000C0);
    AddColor(Action, "FixingPrice", "Auction Price")->SetValue(foundation::zcvBackColor, 0xFFFFD27F);
    params.Add(S("SECBOARD"), rtl::Variant());
    params.Add(S("SECCODE"), rtl::Variant());
    AddHiddenParam(params, "$PRICE", rtl::Variant(S("PRICE")), table::prEQ);
    // The book of the security focused in the window it is opened from.
    Action.OnPrepare = [](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
      table::TVyxParams* target = Context ? Context->GetParams() : nullptr;
      auto* host = table::FindContext<foundation::IActionsModuleHost>(Sender);
      table::IVyxBrowser* browser = host ? host->ActiveBrowser() : nullptr;
      table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
      if (!target || !row) return;
      for (const char* field : {"SECBOARD", "SECCODE"})
        if (row->Table()->Columns()->Find(S(field))) target->Put(S(field), row->GetDataN(S(field)));
    };
  }
  if (params.Count() > 0) Action.SetParams(&params);
}

QAction* CreateAction(QObject* Owner, const TEntry& Entry) {
  QAction* action = nullptr;
  switch (Entry.Kind) {
  case TEntryKind::Plain:
    action = new table::TContainedAction(Owner);  // owned by Owner
    break;
  case TEntryKind::Simple: {
    auto* simple = new TVyxSimpleAction(Owner);  // owned by Owner
    simple->SetRoles(Entry.Roles);
    action = simple;
    break;
  }
  case TEntryKind::Browse: {
    auto* browse = new TVyxBrowseAction(Owner);  // owned by Owner
    browse->setObjectName(S(Entry.Name));
    browse->SetRoles(Entry.Roles);
    browse->SetStore(S(kMainStoreName));
    browse->SetTable(S(Entry.Table));
    browse->SetFields(Texts(Entry.Fields));
    browse->SetHiddenFields(Texts(Entry.HiddenFields));
    browse->SetOrder(S(Entry.Order));
    if (Entry.HasOptions) browse->SetOptions(Entry.Options);
    browse->SetHelpContext(Entry.HelpContext);
    CompleteBrowse(*browse);
    action = browse;
    break;
  }
  }
  action->setObjectName(S(Entry.Name));
  action->setText(S(Entry.Caption));
  action->setProperty(kCategoryProperty, S(Entry.Category));
  return action;
}

// "MarketData" -> "Market Data".
QString SubMenuTitle(const QString& Segment) {
  const auto upper = [](QChar C) { return C >= u'A' && C <= u'Z'; };
  QString result;
  for (int i = 0; i < Segment.size(); ++i) {
    const QChar c = Segment[i];
    if (i > 0 && upper(c) && !upper(Segment[i - 1])) result += u' ';
    result += c;
  }
  return result;
}

bool ShownForRole(QAction* Action, const QString& UserRole) {
  const auto* context = qobject_cast<TVyxContextAction*>(Action);
  if (!context || context->Roles().IsEmpty()) return true;
  for (int role = apTechAdmin; role <= apFfmsInspector; ++role)
    if (context->Roles().Contains(TVyxActionRole(role)) && !UserRole.isEmpty() &&
        UserRole == QLatin1String(kRoleCodes[role]))
      return true;
  return false;
}

// Marks the sub-menus FillTableMenu made, so that a refill removes exactly those.
constexpr const char* kTableSubMenuProperty = "vyxTableSubMenu";

bool IsTableCategory(const QString& Category) {
  const QString tables = S(kTablesCategory);
  return Category == tables || Category.startsWith(tables + u'.');
}

// Removes what an earlier fill put into Menu and keeps any other item.
void ClearTableMenu(QMenu& Menu) {
  for (QAction* action : Menu.actions()) {
    QMenu* sub = action->menu();
    if (sub != nullptr && sub->property(kTableSubMenuProperty).toBool())
      delete sub;
    else if (sub == nullptr && IsTableCategory(action->property(kCategoryProperty).toString()))
      Menu.removeAction(action);
  }
}

}  // namespace

void AddMainActions(QObject* Owner, foundation::TActionList& List) {
  for (const TEntry& entry : kCatalogue) List.Add(CreateAction(Owner, entry));
}

QAction* FindMainAction(const foundation::TActionList& List, const QString& Name) {
  for (QAction* action : List.Actions())
    if (action != nullptr && action->objectName() == Name) return action;
  return nullptr;
}

QStringList SessionMenuItems() {
  QStringList result;
  for (const char* name : kSessionMenu) result << S(name);
  return result;
}

void FillSessionMenu(QMenu& Menu, const foundation::TActionList& List) {
  Menu.clear();
  for (const char* name : kSessionMenu)
    if (QAction* action = FindMainAction(List, S(name))) Menu.addAction(action);
}

QString ActionRoleCode(controls::TVyxActionRole Role) { return S(kRoleCodes[Role]); }

void FillTableMenu(QMenu& Menu, const QList<QAction*>& Actions, const QString& UserRole) {
  ClearTableMenu(Menu);
  const QString tables = S(kTablesCategory);
  for (QAction* action : Actions) {
    if (action == nullptr) continue;
    const QString category = action->property(kCategoryProperty).toString();
    if (!IsTableCategory(category)) continue;
    if (!ShownForRole(action, UserRole)) continue;
    QMenu* target = &Menu;
    const QStringList path = category.mid(tables.size() + 1).split(u'.', Qt::SkipEmptyParts);
    for (const QString& segment : path) {
      QMenu* sub = nullptr;
      for (QMenu* child : target->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->property(kTableSubMenuProperty).toBool() && child->objectName() == segment) sub = child;
      if (sub == nullptr) {
        sub = target->addMenu(SubMenuTitle(segment));
        sub->setObjectName(segment);
        sub->setProperty(kTableSubMenuProperty, true);
      }
      target = sub;
    }
    target->addAction(action);
  }
}

}  // namespace shell
