#include "shell/main_actions.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <memory>
#include <vector>

#include "controls/actions/display_actions.h"
#include "controls/actions/multi_action.h"
#include "foundation/application/action_lists.h"
#include "foundation/application/feature_module.h"
#include "foundation/style/color_schemes.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table_actions/action_group.h"
#include "table_actions/contained_action.h"

// The catalogue document; rcc defines the initialiser in the global namespace.
static void InitMainActionResources() { Q_INIT_RESOURCE(main_actions); }

namespace shell {

namespace {

using namespace controls;

const char* const kRoleCodes[] = {"TechAdmin",   "Rorede",   "ClearAdmin",   "RegRorede",  "CentralBank",
                                  "FirmManager", "Trader",   "Investor",     "ClearManager", "SuperUser",
                                  "RiskManager", "MarketWatch", "FsfrInspect"};
static_assert(std::size(kRoleCodes) == apFfmsInspector + 1);

// The names the document writes for the enumerations it uses, in their order.
const char* const kRoleNames[] = {"apTechAdmin",   "apRorede",      "apClearingAdmin", "apRegRorede",
                                  "apCentralBank", "apFirmManager", "apTrader",        "apInvestor",
                                  "apClearingManager", "apSuperUser", "apRiskManager", "apMarketWatch",
                                  "apFfmsInspector"};
static_assert(std::size(kRoleNames) == apFfmsInspector + 1);
const char* const kBrowseOptionNames[] = {"boNoSorting",  "boNoRowCount", "boKeepOnLast", "boRowHilight",
                                          "boMultiSelect", "boNoFilters",  "boMaxHeaderSpace", "boRefreshable",
                                          "boNoStore",    "boNoLoadTable", "boLateBinding", "boSearchContains"};
static_assert(std::size(kBrowseOptionNames) == table::boSearchContains + 1);
const char* const kExecuteOptionNames[] = {"eoForceConfirm", "eoDialog", "eoHideParams", "eoDoubleConfirm"};
static_assert(std::size(kExecuteOptionNames) == table::eoDoubleConfirm + 1);
const char* const kItemOptionNames[] = {"aoRequireRecord", "aoDefault", "aoNoImage", "aoBuySell", "aoCanBeHidden"};
static_assert(std::size(kItemOptionNames) == table::aoCanBeHidden + 1);
const char* const kRelationNames[] = {"prEQ", "prNE", "prGT", "prGE", "prLT", "prLE",
                                      "prCS", "prNS", "prEN", "prNN", "prEE", "prBW"};
static_assert(std::size(kRelationNames) == table::kRelationCount);

QString S(const char* Text) { return QString::fromLatin1(Text); }

[[noreturn]] void Malformed(const QString& Where, const char* What) {
  throw rtl::EConvertError(rtl::Format("Action catalogue: %s: %s", Where, QString::fromLatin1(What)));
}

// The index of Name among Names, or a malformed-document error.
template <size_t N>
int NameIndex(const char* const (&Names)[N], const QString& Name, const QString& Where) {
  for (size_t i = 0; i < N; ++i)
    if (Name == QLatin1String(Names[i])) return int(i);
  Malformed(Where + u' ' + Name, "unknown name");
}

QStringList Strings(const QJsonValue& Value) {
  QStringList result;
  for (const QJsonValue& item : Value.toArray()) result << item.toString();
  return result;
}

QJsonObject ReadDocument(const QByteArray& Document) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(Document, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    Malformed(S("document"), error.error != QJsonParseError::NoError ? "not readable JSON" : "not an object");
  return doc.object();
}

foundation::TAlphaColor ColorValue(const QJsonValue& Value, const QString& Where) {
  bool ok = false;
  const uint32_t color = Value.toString().toUInt(&ok, 16);
  if (!ok) Malformed(Where, "a colour is written 0xAARRGGBB");
  return color;
}

rtl::Variant ParamValue(const QJsonValue& Value) {
  switch (Value.type()) {
  case QJsonValue::Bool:
    return rtl::Variant(Value.toBool());
  case QJsonValue::Double:
    return rtl::Variant(Value.toInt());
  case QJsonValue::String:
    return rtl::Variant(Value.toString());
  default:
    // Null and absent alike: a parameter without a value yet.
    return rtl::Variant();
  }
}

TVyxActionRoles Roles(const QJsonObject& Entry, const QString& Where) {
  TVyxActionRoles result;
  if (Entry.contains(QLatin1String("rolesExcept"))) {
    for (int role = apTechAdmin; role <= apFfmsInspector; ++role) result.Include(TVyxActionRole(role));
    for (const QString& name : Strings(Entry[QLatin1String("rolesExcept")]))
      result.Exclude(TVyxActionRole(NameIndex(kRoleNames, name, Where)));
  }
  for (const QString& name : Strings(Entry[QLatin1String("roles")]))
    result.Include(TVyxActionRole(NameIndex(kRoleNames, name, Where)));
  return result;
}

void ReadParams(const QJsonObject& Entry, TVyxContextAction& Action, const QString& Where) {
  const QJsonArray list = Entry[QLatin1String("params")].toArray();
  if (list.isEmpty()) return;
  table::TVyxParams params;
  for (const QJsonValue& item : list) {
    const QJsonObject p = item.toObject();
    const QString name = p[QLatin1String("name")].toString();
    if (name.isEmpty()) Malformed(Where, "a parameter without a name");
    table::TVyxParam* param = params.Add(name, rtl::Variant::Null());
    if (p.contains(QLatin1String("values"))) {
      // The defaults tried in turn when the action runs.
      for (const QJsonValue& value : p[QLatin1String("values")].toArray())
        param->Items()->Add()->SetValue(ParamValue(value));
    } else {
      param->SetValue(ParamValue(p[QLatin1String("value")]));
    }
    if (p.contains(QLatin1String("relation")))
      param->SetRelation(
          table::TVyxRelation(NameIndex(kRelationNames, p[QLatin1String("relation")].toString(), Where)));
    if (p[QLatin1String("criteria")].toBool()) param->SetOptions({table::poCriteria});
    if (p[QLatin1String("hidden")].toBool()) param->SetVisible(false);
  }
  Action.SetParams(&params);
}

void ReadColors(const QJsonObject& Entry, TVyxStyledAction& Action, const QString& Where) {
  for (const QJsonValue& item : Entry[QLatin1String("colors")].toArray()) {
    const QJsonObject c = item.toObject();
    foundation::TZarelColors* color = Action.Colors()->Add();
    color->SetName(c[QLatin1String("name")].toString());
    if (c.contains(QLatin1String("caption"))) color->SetCaption(c[QLatin1String("caption")].toString());
    color->SetAvailable({foundation::zcvBackColor, foundation::zcvForeColor});
    if (c.contains(QLatin1String("back")))
      color->SetValue(foundation::zcvBackColor, ColorValue(c[QLatin1String("back")], Where));
    if (c.contains(QLatin1String("fore")))
      color->SetValue(foundation::zcvForeColor, ColorValue(c[QLatin1String("fore")], Where));
  }
}

// The order book of the security focused in the window it is opened from.
void PrepareOrderbook(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* target = Context ? Context->GetParams() : nullptr;
  auto* host = table::FindContext<foundation::IActionsModuleHost>(Sender);
  table::IVyxBrowser* browser = host ? host->ActiveBrowser() : nullptr;
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  if (!target || !row) return;
  for (const char* field : {"SECBOARD", "SECCODE"})
    if (row->Table()->Columns()->Find(S(field))) target->Put(S(field), row->GetDataN(S(field)));
}

std::unique_ptr<QAction> MakeAction(const QJsonObject& Entry, QObject* Owner, const QString& Name) {
  const QString kind = Entry[QLatin1String("kind")].toString();
  const QString where = S("action ") + Name;
  std::unique_ptr<QAction> made;
  TVyxContextAction* context = nullptr;
  if (kind == QLatin1String("action") || kind == QLatin1String("fileExit")) {
    made = std::make_unique<table::TContainedAction>(Owner);
    if (kind == QLatin1String("fileExit")) made->setMenuRole(QAction::QuitRole);
  } else if (kind == QLatin1String("simple")) {
    auto simple = std::make_unique<TVyxSimpleAction>(Owner);
    context = simple.get();
    made = std::move(simple);
  } else if (kind == QLatin1String("browse")) {
    auto browse = std::make_unique<TVyxBrowseAction>(Owner);
    browse->setObjectName(Name);  // the table action's code
    browse->SetStore(S(kMainStoreName));
    browse->SetTable(Entry[QLatin1String("table")].toString());
    browse->SetFields(Strings(Entry[QLatin1String("fields")]));
    browse->SetHiddenFields(Strings(Entry[QLatin1String("hiddenFields")]));
    browse->SetOrder(Entry[QLatin1String("order")].toString());
    if (Entry.contains(QLatin1String("options"))) {
      table::TVyxBrowseOptions options;
      for (const QString& option : Strings(Entry[QLatin1String("options")]))
        options.Include(table::TVyxBrowseOption(NameIndex(kBrowseOptionNames, option, where)));
      browse->SetOptions(options);
    }
    browse->SetHelpContext(Entry[QLatin1String("helpContext")].toInt());
    ReadColors(Entry, *browse, where);
    if (Name == QLatin1String("Orderbook"))
      browse->OnPrepare = [](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
        PrepareOrderbook(Sender, Context);
      };
    context = browse.get();
    made = std::move(browse);
  } else if (kind == QLatin1String("chart")) {
    auto chart = std::make_unique<TVyxChartAction>(Owner);
    ReadColors(Entry, *chart, where);
    context = chart.get();
    made = std::move(chart);
  } else if (kind == QLatin1String("execute")) {
    auto execute = std::make_unique<TVyxExecuteAction>(Owner);
    execute->SetTransaction(Entry[QLatin1String("transaction")].toString());
    execute->SetConfirmation(Entry[QLatin1String("confirmation")].toString());
    table::TVyxExecuteOptions options;
    for (const QString& option : Strings(Entry[QLatin1String("executeOptions")]))
      options.Include(table::TVyxExecuteOption(NameIndex(kExecuteOptionNames, option, where)));
    execute->SetOptions(options);
    context = execute.get();
    made = std::move(execute);
  } else if (kind == QLatin1String("multi")) {
    made = std::make_unique<TVyxMultiAction>(Owner);
  } else {
    Malformed(where, "unknown kind");
  }
  if (context) {
    context->SetRoles(Roles(Entry, where));
    ReadParams(Entry, *context, where);
  }
  made->setObjectName(Name);
  made->setText(Entry[QLatin1String("caption")].toString());
  if (Entry.contains(QLatin1String("hint"))) made->setToolTip(Entry[QLatin1String("hint")].toString());
  if (Entry.contains(QLatin1String("shortcut")))
    made->setShortcut(QKeySequence(Entry[QLatin1String("shortcut")].toString(), QKeySequence::PortableText));
  made->setProperty(kCategoryProperty, Entry[QLatin1String("category")].toString());
  if (Entry[QLatin1String("checkable")].toBool() || Entry[QLatin1String("autoCheck")].toBool())
    made->setCheckable(true);
  if (Entry.contains(QLatin1String("tag"))) made->setData(Entry[QLatin1String("tag")].toInt());
  if (Entry[QLatin1String("hidden")].toBool()) made->setVisible(false);
  if (Entry[QLatin1String("disabled")].toBool()) made->setEnabled(false);
  return made;
}

// The made actions by name, for the groups and multi actions of the same document.
struct TMadeActions {
  std::vector<std::unique_ptr<QAction>> Actions;
  table::TContainedAction* Find(const QString& Name) const {
    for (const auto& action : Actions)
      if (action->objectName() == Name) return qobject_cast<table::TContainedAction*>(action.get());
    return nullptr;
  }
};

void FillItems(table::TVyxActionItems& Items, const QJsonArray& List, const TMadeActions& Made, const QString& Where,
               bool OutsideAllowed) {
  for (const QJsonValue& value : List) {
    table::TVyxActionItem* item = Items.Add();
    if (value.isString() && value.toString() == QLatin1String("-")) continue;
    const QJsonObject entry = value.isObject() ? value.toObject() : QJsonObject{{QStringLiteral("action"), value}};
    const QString name = entry[QLatin1String("action")].toString();
    table::TContainedAction* action = Made.Find(name);
    if (!action && !OutsideAllowed) Malformed(Where + u' ' + name, "names no action of the catalogue");
    table::TVyxActionOptions options;
    for (const QString& option : Strings(entry[QLatin1String("options")]))
      options.Include(table::TVyxActionOption(NameIndex(kItemOptionNames, option, Where)));
    item->SetOptions(options);
    if (action) item->SetAction(action);
  }
}

// A menu item that shows Target under a caption of its own: it runs Target
// and follows its enabled, visible and checked states.
QAction* MakeAlias(QAction* Target, const QString& Caption, QMenu* Menu) {
  auto* alias = new QAction(Caption, Menu);  // owned by the menu
  alias->setObjectName(Target->objectName());
  alias->setCheckable(Target->isCheckable());
  const auto follow = [alias, Target] {
    alias->setEnabled(Target->isEnabled());
    alias->setVisible(Target->isVisible());
    alias->setChecked(Target->isChecked());
  };
  follow();
  QObject::connect(Target, &QAction::changed, alias, follow);
  QObject::connect(alias, &QAction::triggered, Target, [Target] { Target->trigger(); });
  return alias;
}

// The direct sub-menu of Parent named Name, or none.
QMenu* ChildMenu(QObject* Parent, const QString& Name) {
  for (QMenu* menu : Parent->findChildren<QMenu*>(Name, Qt::FindDirectChildrenOnly)) return menu;
  return nullptr;
}

// The menu Name of Parent (a menu or the menu bar) as its last item, titled
// Caption: one made before by the window's layout is taken over and moved
// there, so that what was added to it stays; else a new one.
template <class TParent>
QMenu* PlaceMenu(TParent& Parent, const QString& Name, const QString& Caption) {
  QMenu* menu = ChildMenu(&Parent, Name);
  if (!menu) {
    menu = Parent.addMenu(Caption);
    menu->setObjectName(Name);
    return menu;
  }
  Parent.removeAction(menu->menuAction());
  menu->setTitle(Caption);
  Parent.addAction(menu->menuAction());
  return menu;
}

void FillMenu(QMenu& Menu, const QJsonArray& Items, const foundation::TActionList& List, const TMakeToggle& MakeToggle) {
  for (const QJsonValue& value : Items) {
    if (value.isString()) {
      if (QAction* action = FindMainAction(List, value.toString())) Menu.addAction(action);
      continue;
    }
    const QJsonObject item = value.toObject();
    const QString caption = item[QLatin1String("caption")].toString();
    if (item.contains(QLatin1String("menu"))) {
      QMenu* sub = PlaceMenu(Menu, item[QLatin1String("menu")].toString(), caption);
      FillMenu(*sub, item[QLatin1String("items")].toArray(), List, MakeToggle);
    } else if (item.contains(QLatin1String("action"))) {
      if (QAction* action = FindMainAction(List, item[QLatin1String("action")].toString()))
        Menu.addAction(caption.isEmpty() ? action : MakeAlias(action, caption, &Menu));
    } else if (item.contains(QLatin1String("toggle"))) {
      if (QAction* toggle = MakeToggle ? MakeToggle(item[QLatin1String("toggle")].toString(), caption, &Menu) : nullptr)
        Menu.addAction(toggle);
    } else if (item.contains(QLatin1String("separator"))) {
      Menu.addSeparator()->setObjectName(item[QLatin1String("separator")].toString());
    }
  }
}

QJsonArray SessionMenuOf(const QJsonObject& Document) {
  for (const QJsonValue& menu : Document[QLatin1String("menus")].toArray())
    if (menu[QLatin1String("name")].toString() == QLatin1String("SessionMenu")) return menu[QLatin1String("items")].toArray();
  return {};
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

QByteArray MainActionCatalogue() {
  InitMainActionResources();
  QFile file(QStringLiteral(":/shell/main_actions.json"));
  VYX_ASSERT(file.open(QIODevice::ReadOnly), "the action catalogue resource is missing");
  return file.readAll();
}

void LoadActionCatalogue(const QByteArray& Document, QObject* Owner, foundation::TActionList& List) {
  const QJsonObject doc = ReadDocument(Document);
  TMadeActions made;
  for (const QJsonValue& value : doc[QLatin1String("actions")].toArray()) {
    const QJsonObject entry = value.toObject();
    const QString name = entry[QLatin1String("name")].toString();
    if (name.isEmpty()) Malformed(S("actions"), "an action without a name");
    if (made.Find(name) || FindMainAction(List, name)) Malformed(S("action ") + name, "defined twice");
    made.Actions.push_back(MakeAction(entry, Owner, name));
  }
  for (const QJsonValue& value : doc[QLatin1String("actions")].toArray()) {
    const QJsonObject entry = value.toObject();
    if (entry[QLatin1String("kind")].toString() != QLatin1String("multi")) continue;
    const QString name = entry[QLatin1String("name")].toString();
    auto* multi = qobject_cast<TVyxMultiAction*>(made.Find(name));
    table::TVyxActionItems items;
    FillItems(items, entry[QLatin1String("items")].toArray(), made, S("action ") + name, false);
    multi->SetItems(&items);
    const QString fallback = entry[QLatin1String("default")].toString();
    if (!fallback.isEmpty()) {
      table::TContainedAction* action = made.Find(fallback);
      if (!action) Malformed(S("action ") + name, "its default names no action of the catalogue");
      multi->SetDefaultAction(action);
    }
  }
  std::vector<std::unique_ptr<table::TVyxActionGroup>> groups;
  for (const QJsonValue& value : doc[QLatin1String("groups")].toArray()) {
    const QString name = value[QLatin1String("name")].toString();
    auto group = std::make_unique<table::TVyxActionGroup>(Owner);
    group->setObjectName(name);
    FillItems(*group->Items(), value[QLatin1String("items")].toArray(), made, S("group ") + name, true);
    groups.push_back(std::move(group));
  }
  for (const QJsonValue& value : doc[QLatin1String("actions")].toArray()) {
    const QString menu = value[QLatin1String("menu")].toString();
    if (menu.isEmpty()) continue;
    const QString name = value[QLatin1String("name")].toString();
    auto* browse = qobject_cast<TVyxBrowseAction*>(made.Find(name));
    table::TVyxActionGroup* group = nullptr;
    for (const auto& g : groups)
      if (g->objectName() == menu) group = g.get();
    if (!browse || !group) Malformed(S("action ") + name, "its menu names no group of the catalogue");
    browse->SetActions(group);
  }
  // Everything read: the owner and the list take the actions and groups.
  for (auto& group : groups) group.release();
  for (auto& action : made.Actions) List.Add(action.release());
}

void AddMainActions(QObject* Owner, foundation::TActionList& List) {
  LoadActionCatalogue(MainActionCatalogue(), Owner, List);
}

void BindGroupItems(const QByteArray& Document, QObject* Owner,
                    const std::function<table::TContainedAction*(const QString& Name)>& Find) {
  const QJsonObject doc = ReadDocument(Document);
  for (const QJsonValue& value : doc[QLatin1String("groups")].toArray()) {
    auto* group = Owner->findChild<table::TVyxActionGroup*>(value[QLatin1String("name")].toString(),
                                                            Qt::FindDirectChildrenOnly);
    if (!group) continue;
    const QJsonArray items = value[QLatin1String("items")].toArray();
    for (int i = 0; i < items.size() && i < group->Items()->Count(); ++i) {
      table::TVyxActionItem* item = group->Items()->GetItem(i);
      const QString name = items[i].toObject()[QLatin1String("action")].toString();
      if (item->Action() || name.isEmpty()) continue;
      if (table::TContainedAction* action = Find(name)) item->SetAction(action);
    }
  }
}

QAction* FindMainAction(const foundation::TActionList& List, const QString& Name) {
  for (QAction* action : List.Actions())
    if (action != nullptr && action->objectName() == Name) return action;
  return nullptr;
}

void BuildMainMenu(const QByteArray& Document, QMenuBar& Bar, const foundation::TActionList& List,
                   const TMakeToggle& MakeToggle) {
  const QJsonObject doc = ReadDocument(Document);
  for (const QJsonValue& value : doc[QLatin1String("menus")].toArray()) {
    QMenu* menu =
        PlaceMenu(Bar, value[QLatin1String("name")].toString(), value[QLatin1String("caption")].toString());
    FillMenu(*menu, value[QLatin1String("items")].toArray(), List, MakeToggle);
  }
}

QStringList SessionMenuItems() { return Strings(SessionMenuOf(ReadDocument(MainActionCatalogue()))); }

void FillSessionMenu(QMenu& Menu, const foundation::TActionList& List) {
  Menu.clear();
  for (const QString& name : SessionMenuItems())
    if (QAction* action = FindMainAction(List, name)) Menu.addAction(action);
}

QString ActionRoleCode(controls::TVyxActionRole Role) { return S(kRoleCodes[Role]); }

bool ActionForRole(const QAction* Action, const QString& UserRole) {
  const auto* context = qobject_cast<const TVyxContextAction*>(Action);
  if (!context || context->Roles().IsEmpty()) return true;
  if (UserRole.isEmpty()) return false;
  for (int role = apTechAdmin; role <= apFfmsInspector; ++role)
    if (context->Roles().Contains(TVyxActionRole(role)) && UserRole == QLatin1String(kRoleCodes[role])) return true;
  return false;
}

void FillTableMenu(QMenu& Menu, const QList<QAction*>& Actions, const QString& UserRole) {
  ClearTableMenu(Menu);
  const QString tables = S(kTablesCategory);
  for (QAction* action : Actions) {
    if (action == nullptr) continue;
    const QString category = action->property(kCategoryProperty).toString();
    if (!IsTableCategory(category)) continue;
    if (!ActionForRole(action, UserRole)) continue;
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
