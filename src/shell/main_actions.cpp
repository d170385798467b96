/*
 * Turns JSON catalogue documents into actions, action groups, menus and toolbar descriptions, and
 * filters table actions by user role. LoadDocuments works in passes: make the actions, link their
 * items, make or check groups, attach context menus, apply changes, then hand everything to the
 * owner and the list. Names that resolve to nothing during a load stay as empty items with the
 * names kept in dynamic properties, and BindGroupItems fills them later from another source. Menus
 * are built afterwards from the same documents, since they look actions up in the filled list. A
 * malformed document raises rtl::EConvertError.
 */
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
#include <algorithm>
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
#include "table_actions/market_type.h"

// The catalogue document; rcc defines the initialiser in the global namespace.
static void InitMainActionResources() { Q_INIT_RESOURCE(main_actions); }

namespace shell {

namespace {

using namespace controls;

// Indexed by TVyxActionRole and compared with the user's role text in ActionForRole, so the order
// here has to be that of the enumeration and of kRoleNames below.
const char* const kRoleCodes[] = {"TechAdmin",   "Rorede",   "ClearAdmin",   "RegRorede",  "CentralBank",
                                  "FirmManager", "Trader",   "Investor",     "ClearManager", "SuperUser",
                                  "RiskManager", "MarketWatch", "FsfrInspect"};
// The assertion proves only the number of entries. Two swapped names would still compile and give
// the wrong role.
static_assert(std::size(kRoleCodes) == apFfmsInspector + 1);

// The names the document writes for the enumerations it uses, in their order.
const char* const kRoleNames[] = {"apTechAdmin",   "apRorede",      "apClearingAdmin", "apRegRorede",
                                  "apCentralBank", "apFirmManager", "apTrader",        "apInvestor",
                                  "apClearingManager", "apSuperUser", "apRiskManager", "apMarketWatch",
                                  "apFfmsInspector"};
static_assert(std::size(kRoleNames) == apFfmsInspector + 1);
// As in the other name tables, the position is the enumerator's value: "boKeepOnLast" stands at
// index 2, so ReadOptions includes TVyxBrowseOption(2) for it.
const char* const kBrowseOptionNames[] = {"boNoSorting",  "boNoRowCount", "boKeepOnLast", "boRowHilight",
                                          "boMultiSelect", "boNoFilters",  "boMaxHeaderSpace", "boRefreshable",
                                          "boNoStore",    "boNoLoadTable", "boLateBinding", "boSearchContains"};
static_assert(std::size(kBrowseOptionNames) == table::boSearchContains + 1);
const char* const kExecuteOptionNames[] = {"eoForceConfirm", "eoDialog", "eoHideParams", "eoDoubleConfirm"};
static_assert(std::size(kExecuteOptionNames) == table::eoDoubleConfirm + 1);
const char* const kItemOptionNames[] = {"aoRequireRecord", "aoDefault", "aoNoImage", "aoBuySell", "aoCanBeHidden"};
static_assert(std::size(kItemOptionNames) == table::aoCanBeHidden + 1);
const char* const kParamOptionNames[] = {"poStorable", "poNoLookup", "poFirmId",   "poCriteria", "poStoreNull",
                                         "poPartial",  "poNoCompare", "poSkipNull", "poAuxiliary"};
static_assert(std::size(kParamOptionNames) == table::poAuxiliary + 1);
const char* const kMultiOptionNames[] = {"maCaption", "maBorrowImage"};
static_assert(std::size(kMultiOptionNames) == maBorrowImage + 1);
// The dynamic property that keeps a handler's name, followed by its event.
constexpr const char* kHandlerPropertyPrefix = "vyxHandler.";
// NameIndex turns the position into a TVyxRelation in ReadParams, so a new relation goes at the
// place its enumerator has.
const char* const kRelationNames[] = {"prEQ", "prNE", "prGT", "prGE", "prLT", "prLE",
                                      "prCS", "prNS", "prEN", "prNN", "prEE", "prBW"};
static_assert(std::size(kRelationNames) == table::kRelationCount);

QString S(const char* Text) { return QString::fromLatin1(Text); }

// Being marked noreturn lets callers such as NameIndex end with this call instead of a return
// value. Where names the entry and What says what is wrong with it.
[[noreturn]] void Malformed(const QString& Where, const char* What) {
  throw rtl::EConvertError(rtl::Format("Action catalogue: %s: %s", Where, QString::fromLatin1(What)));
}

// The index of Name among Names, or a malformed-document error.
template <size_t N>
int NameIndex(const char* const (&Names)[N], const QString& Name, const QString& Where) {
  // The match is exact and case-sensitive, so "aptrader" is refused where "apTrader" is meant.
  for (size_t i = 0; i < N; ++i)
    if (Name == QLatin1String(Names[i])) return int(i);
  Malformed(Where + u' ' + Name, "unknown name");
}

// An absent value or one that is not an array gives an empty list. An item that is not a string
// becomes an empty string, which NameIndex then refuses as an unknown name.
QStringList Strings(const QJsonValue& Value) {
  QStringList result;
  for (const QJsonValue& item : Value.toArray()) result << item.toString();
  return result;
}

// The set of options the names of Value give, each one of Names.
template <class TOption, class TSet, size_t N>
TSet ReadOptions(const char* const (&Names)[N], const QJsonValue& Value, const QString& Where) {
  // Starts from nothing, so an absent or empty list gives the empty set, and the result replaces
  // earlier options instead of adding to them.
  TSet result;
  for (const QString& name : Strings(Value)) result.Include(TOption(NameIndex(Names, name, Where)));
  return result;
}

QJsonObject ReadDocument(const QByteArray& Document) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(Document, &error);
  // A document whose top level is an array parses without error but is still refused, because
  // every reader looks up keys on an object.
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    Malformed(S("document"), error.error != QJsonParseError::NoError ? "not readable JSON" : "not an object");
  return doc.object();
}

foundation::TAlphaColor ColorValue(const QJsonValue& Value, const QString& Where) {
  bool ok = false;
  // Base 16 accepts a leading 0x, so "0xFF0000FF" gives 0xFF0000FF. A colour written as a JSON
  // number has an empty toString() and is refused, as is a text of more than 32 bits.
  const uint32_t color = Value.toString().toUInt(&ok, 16);
  if (!ok) Malformed(Where, "a colour is written 0xAARRGGBB");
  return color;
}

rtl::Variant ParamValue(const QJsonValue& Value) {
  switch (Value.type()) {
  case QJsonValue::Bool:
    return rtl::Variant(Value.toBool());
  case QJsonValue::Double:
    // JSON has one number type and it is read as an int here. A number with a fraction or out of
    // int range reads as 0, so such a value has to be written as a string.
    return rtl::Variant(Value.toInt());
  case QJsonValue::String:
    return rtl::Variant(Value.toString());
  default:
    // Null and absent alike: a parameter without a value yet.
    return rtl::Variant();
  }
}

// Builds the set in two steps: "rolesExcept" starts from all roles and takes names away, then
// "roles" adds names. With rolesExcept ["apTrader"] alone, 12 of the 13 roles remain; a role named
// in both lists ends up included. With neither key the set is empty, which ActionForRole reads as
// open to everyone.
TVyxActionRoles Roles(const QJsonObject& Entry, const QString& Where) {
  TVyxActionRoles result;
  if (Entry.contains(QLatin1String("rolesExcept"))) {
    // The loop relies on the role values running without a gap from apTechAdmin to
    // apFfmsInspector, as the name tables do.
    for (int role = apTechAdmin; role <= apFfmsInspector; ++role) result.Include(TVyxActionRole(role));
    for (const QString& name : Strings(Entry[QLatin1String("rolesExcept")]))
      result.Exclude(TVyxActionRole(NameIndex(kRoleNames, name, Where)));
  }
  for (const QString& name : Strings(Entry[QLatin1String("roles")]))
    result.Include(TVyxActionRole(NameIndex(kRoleNames, name, Where)));
  return result;
}

void ReadParams(const QJsonObject& Entry, TVyxContextAction& Action, const QString& Where) {
  // Absent "params" leaves the action's parameters alone, which a change entry relies on. A
  // present list replaces them all, and an empty one leaves none.
  if (!Entry.contains(QLatin1String("params"))) return;
  table::TVyxParams params;
  for (const QJsonValue& item : Entry[QLatin1String("params")].toArray()) {
    const QJsonObject p = item.toObject();
    const QString name = p[QLatin1String("name")].toString();
    if (name.isEmpty()) Malformed(Where, "a parameter without a name");
    // Added with a null value first; the value or the list of values is set on the parameter just
    // below.
    table::TVyxParam* param = params.Add(name, rtl::Variant::Null());
    if (p.contains(QLatin1String("values"))) {
      // The defaults tried in turn when the action runs; the values any of
      // which matches when the parameter filters a window.
      for (const QJsonValue& value : p[QLatin1String("values")].toArray())
        param->Items()->Add()->SetValue(ParamValue(value));
    } else {
      // With neither "values" nor "value" the lookup gives an undefined JSON value, which
      // ParamValue turns into an empty variant.
      param->SetValue(ParamValue(p[QLatin1String("value")]));
    }
    if (p.contains(QLatin1String("relation")))
      param->SetRelation(
          table::TVyxRelation(NameIndex(kRelationNames, p[QLatin1String("relation")].toString(), Where)));
    // Remembered because "criteria" below builds on the options only when the document listed
    // them.
    const bool listed = p.contains(QLatin1String("options"));
    if (listed) {
      param->SetOptions(ReadOptions<table::TVyxParamOption, table::TVyxParamOptions>(
          kParamOptionNames, p[QLatin1String("options")], Where + u' ' + name));
    }
    // Has to come after the options, as SetOptions replaces the whole set. With options
    // ["poStorable"] and criteria the result is both; with criteria alone it is exactly
    // poCriteria, whatever options a new parameter starts with.
    if (p[QLatin1String("criteria")].toBool()) {
      table::TVyxParamOptions options = listed ? param->Options() : table::TVyxParamOptions{};
      options.Include(table::poCriteria);
      param->SetOptions(options);
    }
    if (p.contains(QLatin1String("alias"))) param->SetAlias(p[QLatin1String("alias")].toString());
    // Works in one direction only: "hidden": false does the same as leaving the key out. The
    // parameters are made anew on each read, so there is no earlier state to undo.
    if (p[QLatin1String("hidden")].toBool()) param->SetVisible(false);
    if (p[QLatin1String("disabled")].toBool()) param->SetEnabled(false);
  }
  Action.SetParams(&params);
}

// Adds one colour for each item and removes none, so a change entry with "colors" extends the list
// the action already has.
void ReadColors(const QJsonObject& Entry, TVyxStyledAction& Action, const QString& Where) {
  for (const QJsonValue& item : Entry[QLatin1String("colors")].toArray()) {
    const QJsonObject c = item.toObject();
    foundation::TZarelColors* color = Action.Colors()->Add();
    color->SetName(c[QLatin1String("name")].toString());
    if (c.contains(QLatin1String("caption"))) color->SetCaption(c[QLatin1String("caption")].toString());
    // Both the back and the fore colour are offered even when the document gives only one of them;
    // the other is then left without a value from here.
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
  // Without a parameter set to write to, or a current row to read from, the context is left as it
  // is and the action runs with the parameters it had.
  if (!target || !row) return;
  // The active window may show any table, so each column is looked up before it is read. A row
  // whose table has SECCODE but no SECBOARD hands over the code alone.
  for (const char* field : {"SECBOARD", "SECCODE"})
    if (row->Table()->Columns()->Find(S(field))) target->Put(S(field), row->GetDataN(S(field)));
}

// The kind name the document writes for Action.
QString KindOf(const QAction& Action) {
  // The result has to be spelled like the kinds MakeAction accepts, as LoadDocuments compares it
  // with a change entry's "kind" and ApplyEntry with kKindFields. An exit action has no class of
  // its own and is told apart by the QuitRole that MakeAction gives it.
  if (qobject_cast<const TVyxSimpleAction*>(&Action)) return S("simple");
  if (qobject_cast<const TVyxBrowseAction*>(&Action)) return S("browse");
  if (qobject_cast<const TVyxChartAction*>(&Action)) return S("chart");
  if (qobject_cast<const TVyxExecuteAction*>(&Action)) return S("execute");
  if (qobject_cast<const TVyxMultiAction*>(&Action)) return S("multi");
  return Action.menuRole() == QAction::QuitRole ? S("fileExit") : S("action");
}

// The fields only one kind reads, so that a field on another kind is a mistake of the document.
struct TKindFields {
  const char* Kind;
  std::initializer_list<const char*> Fields;
};
// A kind without a row here, such as "chart" or "simple", may use none of these fields. A "table"
// on an "execute" entry is therefore an error and not silently ignored. A field read for one kind
// only belongs in this table as well as in ApplyEntry.
const TKindFields kKindFields[] = {
    {"browse", {"table", "fields", "hiddenFields", "order", "options", "helpContext", "menu"}},
    {"execute", {"transaction", "confirmation", "executeOptions", "browsers"}},
    {"multi", {"items", "default", "multiOptions"}},
};

void SetShortcutText(QAction& Action, const QString& Text, const QString& Where) {
  // "Enter" is the main key and the keypad's, as the user knows them as one.
  if (Text == QLatin1String("Enter")) {
    // setShortcuts replaces the whole list, so both keys have to be given in one call.
    Action.setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    return;
  }
  // The portable form is independent of the user's language and platform, so "Ctrl+S" reads the
  // same everywhere.
  const QKeySequence key(Text, QKeySequence::PortableText);
  // An empty text passes on purpose and sets an empty sequence, which lets a change entry take a
  // shortcut away. A text that yields no key or an unknown one is an error.
  if (!Text.isEmpty() && (key.isEmpty() || key[0].key() == Qt::Key_unknown))
    Malformed(Where + u' ' + Text, "an unknown key");
  Action.setShortcut(key);
}

// Sets every field Entry gives on Action, whether just made or loaded before;
// the items, defaults, browsers and menus that name other entries are set by
// the loader once every entry exists.
void ApplyEntry(const QJsonObject& Entry, QAction& Action, const QString& Where) {
  // Presence is tested apart from the value because the same function serves change entries: a key
  // that is absent must leave the action's present setting alone, while a key with an empty value
  // overwrites it.
  const auto has = [&Entry](const char* Key) { return Entry.contains(QLatin1String(Key)); };
  const auto value = [&Entry](const char* Key) { return Entry[QLatin1String(Key)]; };
  const QString kind = KindOf(Action);
  // Done before the first setter, so an entry with a field of another kind leaves the action
  // untouched.
  for (const TKindFields& fields : kKindFields)
    if (kind != QLatin1String(fields.Kind))
      for (const char* field : fields.Fields)
        if (has(field)) Malformed(Where + u' ' + S(field), "a field of another kind of action");
  // These are null for actions of other classes, and the blocks below use that to skip what the
  // action cannot take.
  auto* contained = qobject_cast<table::TContainedAction*>(&Action);
  auto* context = qobject_cast<TVyxContextAction*>(&Action);

  if (has("caption")) Action.setText(value("caption").toString());
  if (has("hint")) Action.setToolTip(value("hint").toString());
  if (has("shortcut")) SetShortcutText(Action, value("shortcut").toString(), Where);
  if (has("category")) Action.setProperty(kCategoryProperty, value("category").toString());
  // Only switches the property on. Unlike "hidden" and "disabled" below, a false value in a change
  // entry does not undo an earlier true.
  if (value("checkable").toBool() || value("autoCheck").toBool()) Action.setCheckable(true);
  if (has("tag")) Action.setData(value("tag").toInt());
  // Both values take effect, so a change entry with "hidden": false shows an action that its first
  // entry hid.
  if (has("hidden")) Action.setVisible(!value("hidden").toBool());
  if (has("disabled")) Action.setEnabled(!value("disabled").toBool());
  if (has("imageIndex") && contained) contained->SetImageIndex(value("imageIndex").toInt());
  if (has("handlers")) {
    const QJsonObject handlers = value("handlers").toObject();
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
      const QString event = it.key();
      // Called only for its check: the index is dropped, and an event not in kHandlerEvents
      // raises. Otherwise a mistyped event would be stored under a property that nobody asks for.
      NameIndex(kHandlerEvents, event, Where + S(" handlers"));
      // ActionHandlerName reads the name back under the same prefix and event. Each event has a
      // property of its own, so a change can replace one handler and keep the others.
      Action.setProperty(QByteArray(kHandlerPropertyPrefix) + event.toLatin1(), it.value().toString());
    }
  }

  if (has("market") || has("orderMethods")) {
    // An error instead of being ignored, as only a TVyxContextAction can hold these two values.
    if (!context) Malformed(Where, "only a table action has a market and order methods");
    if (has("market")) {
      table::TVyxMarketType market = table::mktAnything;
      if (!table::MarketTypeFromName(value("market").toString(), market))
        Malformed(Where + u' ' + value("market").toString(), "an unknown market");
      context->SetMarket(market);
    }
    if (has("orderMethods")) {
      const QString text = value("orderMethods").toString();
      // The 0x is required and cut off before the conversion: "0x1F" becomes "1F" and then 31. A
      // bare "0x" leaves an empty text, which toUInt rejects, as it does a value above 32 bits.
      bool ok = text.startsWith(QLatin1String("0x"));
      const uint32_t methods = ok ? text.mid(2).toUInt(&ok, 16) : 0;
      if (!ok) Malformed(Where + u' ' + text, "order methods are written 0x followed by hex digits");
      context->SetOrderMethods(methods);
    }
  }
  if (context) {
    // Guarded by the presence of a key because Roles gives an empty set for an entry with neither,
    // and setting that would open a restricted action to everyone.
    if (has("roles") || has("rolesExcept")) context->SetRoles(Roles(Entry, Where));
    ReadParams(Entry, *context, Where);
  }

  if (auto* browse = qobject_cast<TVyxBrowseAction*>(&Action)) {
    if (has("table")) browse->SetTable(value("table").toString());
    if (has("fields")) browse->SetFields(Strings(value("fields")));
    if (has("hiddenFields")) browse->SetHiddenFields(Strings(value("hiddenFields")));
    if (has("order")) browse->SetOrder(value("order").toString());
    if (has("options")) {
      browse->SetOptions(
          ReadOptions<table::TVyxBrowseOption, table::TVyxBrowseOptions>(kBrowseOptionNames, value("options"), Where));
    }
    if (has("helpContext")) browse->SetHelpContext(value("helpContext").toInt());
  }
  if (auto* styled = qobject_cast<TVyxStyledAction*>(&Action)) ReadColors(Entry, *styled, Where);
  if (auto* execute = qobject_cast<TVyxExecuteAction*>(&Action)) {
    if (has("transaction")) execute->SetTransaction(value("transaction").toString());
    if (has("confirmation")) execute->SetConfirmation(value("confirmation").toString());
    if (has("executeOptions")) {
      execute->SetOptions(ReadOptions<table::TVyxExecuteOption, table::TVyxExecuteOptions>(
          kExecuteOptionNames, value("executeOptions"), Where));
    }
  }
  if (auto* multi = qobject_cast<TVyxMultiAction*>(&Action)) {
    if (has("multiOptions")) {
      multi->SetOptions(
          ReadOptions<TMultiActionOption, TMultiActionOptions>(kMultiOptionNames, value("multiOptions"), Where));
    }
  }
}

// Makes the object for the entry's kind, then sets its fields through ApplyEntry. Owner goes to
// the constructor, yet the unique_ptr keeps the action until the whole load has succeeded, so an
// exception destroys it again. Links to other entries are not set here, as those entries may not
// exist yet.
std::unique_ptr<QAction> MakeAction(const QJsonObject& Entry, QObject* Owner, const QString& Name) {
  const QString kind = Entry[QLatin1String("kind")].toString();
  const QString where = S("action ") + Name;
  std::unique_ptr<QAction> made;
  if (kind == QLatin1String("action") || kind == QLatin1String("fileExit")) {
    made = std::make_unique<table::TContainedAction>(Owner);
    // This role is what KindOf later recognises the exit action by. It also lets Qt place the item
    // in the application menu on macOS.
    if (kind == QLatin1String("fileExit")) made->setMenuRole(QAction::QuitRole);
  } else if (kind == QLatin1String("simple")) {
    made = std::make_unique<TVyxSimpleAction>(Owner);
  } else if (kind == QLatin1String("browse")) {
    auto browse = std::make_unique<TVyxBrowseAction>(Owner);
    browse->setObjectName(Name);  // the table action's code
    browse->SetStore(S(kMainStoreName));
    // The hook hangs on this exact entry name, so renaming the entry in the document would drop it
    // without an error.
    if (Name == QLatin1String("Orderbook"))
      browse->OnPrepare = [](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
        PrepareOrderbook(Sender, Context);
      };
    made = std::move(browse);
  } else if (kind == QLatin1String("chart")) {
    made = std::make_unique<TVyxChartAction>(Owner);
  } else if (kind == QLatin1String("execute")) {
    made = std::make_unique<TVyxExecuteAction>(Owner);
  } else if (kind == QLatin1String("multi")) {
    made = std::make_unique<TVyxMultiAction>(Owner);
  } else {
    Malformed(where, "unknown kind");
  }
  made->setObjectName(Name);
  ApplyEntry(Entry, *made, where);
  return made;
}

// The made actions by name, for the groups and multi actions of the same
// load, and those of the list loaded before.
struct TMadeActions {
  // Not owned, and null when there is no earlier list. Its entries are consulted after the ones
  // made in this load.
  const foundation::TActionList* Loaded = nullptr;
  // Owns the actions until LoadDocuments releases them to the list; if a step raises before that,
  // they are deleted along with this struct.
  std::vector<std::unique_ptr<QAction>> Actions;
  // Looks at this load alone. LoadDocuments dereferences the result in its later passes, which
  // holds because its first pass made an action for each of those names.
  QAction* FindMade(const QString& Name) const {
    for (const auto& action : Actions)
      if (action->objectName() == Name) return action.get();
    return nullptr;
  }
  // Used for the check against double names and for the targets of changes, so both also cover
  // entries from earlier loads.
  QAction* FindAny(const QString& Name) const {
    if (QAction* action = FindMade(Name)) return action;
    return Loaded ? FindMainAction(*Loaded, Name) : nullptr;
  }
  // Gives null both for an unknown name and for an action that is not a TContainedAction, as only
  // the latter can be put into an item.
  table::TContainedAction* Find(const QString& Name) const {
    return qobject_cast<table::TContainedAction*>(FindAny(Name));
  }
};

// The action name an item of a group, multi action or browser list gives;
// empty for a separator.
QString ItemName(const QJsonValue& Value) {
  // An item is either a plain string or an object with an "action" key. "-" and an object without
  // that key both count as separators.
  if (Value.isString()) return Value.toString() == QLatin1String("-") ? QString() : Value.toString();
  return Value.toObject()[QLatin1String("action")].toString();
}

// Fills Items from List; an item naming nothing Made knows stays empty and
// goes to Unresolved, or without one raises.
// The names an object's items were given, kept so that items left empty can
// be bound later whatever document is at hand (a group filled anew by a
// later document no longer matches the first one's items).
constexpr const char* kItemNamesProperty = "vyxItemNames";
// Kept under a separate name for the browsers of an execute action, while groups and multi actions
// use kItemNamesProperty.
constexpr const char* kBrowserNamesProperty = "vyxBrowserNames";

// Adds one item for each element of List, in the same order, so that item i always belongs to name
// i. ["A", "-", "mod.B"] gives three items: A, an empty one for the separator, and an empty one
// that is reported as unresolved. BindItems depends on this matching of positions.
void FillItems(table::TVyxActionItems& Items, const QJsonArray& List, const TMadeActions& Made, const QString& Where,
               QList<TCatalogueItemRef>* Unresolved, QObject* Holder = nullptr, const char* Property = kItemNamesProperty) {
  QStringList names;
  for (const QJsonValue& value : List) names << ItemName(value);
  // Stored before any item is resolved and with separators as empty strings, so the positions stay
  // those of the items.
  if (Holder) Holder->setProperty(Property, names);
  for (const QJsonValue& value : List) {
    // Added before the name is looked at, because a separator is an item too, one that stays
    // without an action.
    table::TVyxActionItem* item = Items.Add();
    const QString name = ItemName(value);
    if (name.isEmpty()) continue;
    // A module's action is never the catalogue's, whatever its name.
    table::TContainedAction* action = name.contains(u'.') ? nullptr : Made.Find(name);
    if (!action) {
      // Without a place to report to, an unknown name is an error. Otherwise the place and the
      // name are recorded and the item keeps its options, so that only the action has to be set
      // later.
      if (!Unresolved) Malformed(Where + u' ' + name, "names no action of the catalogue");
      Unresolved->append({Where, name});
    }
    // For a plain string toObject() is empty, so the item gets the empty option set.
    item->SetOptions(ReadOptions<table::TVyxActionOption, table::TVyxActionOptions>(
        kItemOptionNames, value.toObject()[QLatin1String("options")], Where));
    if (action) item->SetAction(action);
  }
}

// The items, default and browsers of Entry that name other entries.
void ApplyLinks(const QJsonObject& Entry, QAction& Action, const TMadeActions& Made, const QString& Where,
                QList<TCatalogueItemRef>* Unresolved) {
  // The items are replaced only when the entry gives a list, so a change can set a new default and
  // leave the items alone.
  if (auto* multi = qobject_cast<TVyxMultiAction*>(&Action)) {
    if (Entry.contains(QLatin1String("items"))) {
      table::TVyxActionItems items;
      FillItems(items, Entry[QLatin1String("items")].toArray(), Made, Where, Unresolved, multi);
      multi->SetItems(&items);
    }
    const QString fallback = Entry[QLatin1String("default")].toString();
    if (!fallback.isEmpty()) {
      table::TContainedAction* action = Made.Find(fallback);
      // Raising here when Unresolved is null is what allows the next line to use it without a
      // test.
      if (!action && !Unresolved) Malformed(Where, "its default names no action of the catalogue");
      if (!action) Unresolved->append({Where + S(" default"), fallback});
      // May pass null when the name was put on the unresolved list; BindGroupItems tests for an
      // action without a default and tries the name again.
      multi->SetDefaultAction(action);
    }
  }
  if (auto* execute = qobject_cast<TVyxExecuteAction*>(&Action))
    if (Entry.contains(QLatin1String("browsers"))) {
      table::TVyxActionItems items;
      FillItems(items, Entry[QLatin1String("browsers")].toArray(), Made, Where + S(" browsers"), Unresolved, execute,
                kBrowserNamesProperty);
      execute->SetBrowsers(&items);
    }
}

// A menu item that shows Target under a caption of its own: it runs Target
// and follows its enabled, visible and checked states.
QAction* MakeAlias(QAction* Target, const QString& Caption, QMenu* Menu) {
  // The connections below end by themselves when either action is destroyed, as each names one as
  // sender and the other as context.
  auto* alias = new QAction(Caption, Menu);  // owned by the menu
  alias->setObjectName(Target->objectName());
  // Copied once, as follow does not carry it over later. Target therefore has to be checkable
  // already when the menu is built.
  alias->setCheckable(Target->isCheckable());
  // A click on a checkable alias first toggles the alias itself. The click then triggers Target,
  // and Target's changed signal brings the alias back in line with it. setChecked does not emit
  // triggered, so the two cannot set each other off in a loop.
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
  // Removing a menu's action from a widget only takes it out of the list and deletes nothing, so
  // the menu and its contents survive the move. Placing the menus one after another thus leaves
  // them in the document's order, behind any the document does not name.
  Parent.removeAction(menu->menuAction());
  menu->setTitle(Caption);
  Parent.addAction(menu->menuAction());
  return menu;
}

// Appends the items in document order and recurses into sub-menus. A name that neither the list
// nor Find knows is left out without an error, as is a toggle that MakeToggle does not deliver.
void FillMenu(QMenu& Menu, const QJsonArray& Items, const foundation::TActionList& List, const TMakeToggle& MakeToggle,
              const TFindCatalogueAction& Find) {
  // The list goes first, so Find can add actions but never replace one of the list. An empty Find
  // is allowed.
  const auto find = [&](const QString& Name) -> QAction* {
    if (QAction* action = FindMainAction(List, Name)) return action;
    return Find ? Find(Name) : nullptr;
  };
  for (const QJsonValue& value : Items) {
    if (value.isString()) {
      if (QAction* action = find(value.toString())) Menu.addAction(action);
      continue;
    }
    const QJsonObject item = value.toObject();
    const QString caption = item[QLatin1String("caption")].toString();
    if (item.contains(QLatin1String("menu"))) {
      QMenu* sub = PlaceMenu(Menu, item[QLatin1String("menu")].toString(), caption);
      FillMenu(*sub, item[QLatin1String("items")].toArray(), List, MakeToggle, Find);
    } else if (item.contains(QLatin1String("action"))) {
      // Without a caption the action itself is shared with the menu. With one, an alias is needed,
      // since a caption set on the action would show in every place that displays it.
      if (QAction* action = find(item[QLatin1String("action")].toString()))
        Menu.addAction(caption.isEmpty() ? action : MakeAlias(action, caption, &Menu));
    } else if (item.contains(QLatin1String("toggle"))) {
      if (QAction* toggle = MakeToggle ? MakeToggle(item[QLatin1String("toggle")].toString(), caption, &Menu) : nullptr)
        Menu.addAction(toggle);
    } else if (item.contains(QLatin1String("separator"))) {
      // The name becomes the separator's object name, so that code adding items later can look for
      // its place in the menu.
      Menu.addSeparator()->setObjectName(item[QLatin1String("separator")].toString());
    }
  }
}

// Looks among the top-level menus only and gives an empty array when none has that name.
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
    // A space goes only before a capital that follows something other than a capital, so runs stay
    // together: "RepoCCP" becomes "Repo CCP". The test for i keeps a leading space away and guards
    // the look at the previous character.
    if (i > 0 && upper(c) && !upper(Segment[i - 1])) result += u' ';
    result += c;
  }
  return result;
}

// Marks the sub-menus FillTableMenu made, so that a refill removes exactly those.
constexpr const char* kTableSubMenuProperty = "vyxTableSubMenu";

bool IsTableCategory(const QString& Category) {
  const QString tables = S(kTablesCategory);
  // The dot is part of the comparison, so a category that merely begins with the same letters does
  // not count as a table category.
  return Category == tables || Category.startsWith(tables + u'.');
}

// Removes what an earlier fill put into Menu and keeps any other item.
void ClearTableMenu(QMenu& Menu) {
  // actions() returns a list of its own, so taking items out of the menu does not disturb the
  // loop.
  for (QAction* action : Menu.actions()) {
    QMenu* sub = action->menu();
    // Deleting the sub-menu also deletes its menu action and so takes the entry out of Menu. The
    // table actions in it belong to others and live on, which is why direct entries further down
    // are removed and not deleted.
    if (sub != nullptr && sub->property(kTableSubMenuProperty).toBool())
      delete sub;
    else if (sub == nullptr && IsTableCategory(action->property(kCategoryProperty).toString()))
      Menu.removeAction(action);
  }
}

}  // namespace

QByteArray MainActionCatalogue() {
  // Has to run before the file is opened, as the ":/" path exists only once the resource is
  // registered.
  InitMainActionResources();
  QFile file(QStringLiteral(":/shell/main_actions.json"));
  VYX_ASSERT(file.open(QIODevice::ReadOnly), "the action catalogue resource is missing");
  return file.readAll();
}

namespace {

// One load of several documents; with Unresolved null, items of multi
// actions and browsers must resolve (items of groups may name other modules).
void LoadDocuments(const QList<QByteArray>& Documents, QObject* Owner, foundation::TActionList& List,
                   QList<TCatalogueItemRef>* Unresolved) {
  // All documents are parsed before the first action is made, so an unreadable one stops the load
  // while nothing has changed.
  std::vector<QJsonObject> docs;
  for (const QByteArray& document : Documents) docs.push_back(ReadDocument(document));
  TMadeActions made;
  made.Loaded = &List;
  // A first pass over all documents makes the actions without links, so that an entry may refer to
  // one that stands further down or in a later document.
  for (const QJsonObject& doc : docs)
    for (const QJsonValue& value : doc[QLatin1String("actions")].toArray()) {
      const QJsonObject entry = value.toObject();
      const QString name = entry[QLatin1String("name")].toString();
      if (name.isEmpty()) Malformed(S("actions"), "an action without a name");
      // Covers this load and the list filled before, so a later document cannot redefine an entry;
      // it has to use "changes" for that.
      if (made.FindAny(name)) Malformed(S("action ") + name, "defined twice");
      made.Actions.push_back(MakeAction(entry, Owner, name));
    }
  for (const QJsonObject& doc : docs)
    for (const QJsonValue& value : doc[QLatin1String("actions")].toArray()) {
      const QString name = value[QLatin1String("name")].toString();
      ApplyLinks(value.toObject(), *made.FindMade(name), made, S("action ") + name, Unresolved);
    }

  // Groups: new ones are owned here until everything is read; one the owner
  // already holds is filled anew.
  QList<TCatalogueItemRef> outside;
  // A group may name actions of other modules even in a strict load. Such names then go to a local
  // list and are dropped, while the group's item names property keeps them for BindGroupItems.
  QList<TCatalogueItemRef>* groupUnresolved = Unresolved ? Unresolved : &outside;
  std::vector<std::unique_ptr<table::TVyxActionGroup>> groups;
  std::vector<std::pair<table::TVyxActionGroup*, QJsonArray>> refilled;
  // Asks the groups of this load first, then those waiting to be refilled, then the owner's direct
  // children from earlier loads.
  const auto findGroup = [&](const QString& Name) -> table::TVyxActionGroup* {
    for (const auto& g : groups)
      if (g->objectName() == Name) return g.get();
    for (const auto& g : refilled)
      if (g.first->objectName() == Name) return g.first;
    return Owner->findChild<table::TVyxActionGroup*>(Name, Qt::FindDirectChildrenOnly);
  };
  for (const QJsonObject& doc : docs)
    for (const QJsonValue& value : doc[QLatin1String("groups")].toArray()) {
      const QString name = value[QLatin1String("name")].toString();
      const QString where = S("group ") + name;
      if (name.isEmpty()) Malformed(S("groups"), "a group without a name");
      table::TVyxActionGroup* existing = findGroup(name);
      const bool ours = existing && std::any_of(groups.begin(), groups.end(), [existing](const auto& g) {
        return g.get() == existing;
      });
      // Only groups that were found are put into refilled, so a null existing matches none of them
      // and a new name passes.
      if (ours || std::any_of(refilled.begin(), refilled.end(), [existing](const auto& g) { return g.first == existing; }))
        Malformed(where, "defined twice");
      if (existing) {
        // Checked now, filled once every change has been read.
        table::TVyxActionItems check;
        // A trial run into a list that is thrown away: a bad option name raises here, while the
        // existing group still has its old items. The references go to outside and not to
        // Unresolved, because the real fill below would otherwise report them twice.
        FillItems(check, value[QLatin1String("items")].toArray(), made, where, &outside);
        refilled.emplace_back(existing, value[QLatin1String("items")].toArray());
        continue;
      }
      // Has Owner from the start but stays in a unique_ptr, so a later error destroys it and the
      // owner does not keep a half-loaded group.
      auto group = std::make_unique<table::TVyxActionGroup>(Owner);
      group->setObjectName(name);
      FillItems(*group->Items(), value[QLatin1String("items")].toArray(), made, where, groupUnresolved, group.get());
      groups.push_back(std::move(group));
    }
  // Drops what the trial runs collected, since the refill below may use this list again.
  outside.clear();

  // The context menus of the table windows.
  const auto linkMenu = [&](const QJsonObject& Entry, QAction& Action, const QString& Where) {
    const QString menu = Entry[QLatin1String("menu")].toString();
    if (menu.isEmpty()) return;
    table::TVyxActionGroup* group = findGroup(menu);
    if (!group) {
      if (!Unresolved) Malformed(Where, "its menu names no group of the catalogue");
      Unresolved->append({Where + S(" menu"), menu});
      return;
    }
    if (auto* browse = qobject_cast<TVyxBrowseAction*>(&Action)) browse->SetActions(group);
  };
  // Runs after the groups pass because a menu may name a group of any document in this load.
  for (const QJsonObject& doc : docs)
    for (const QJsonValue& value : doc[QLatin1String("actions")].toArray()) {
      const QString name = value[QLatin1String("name")].toString();
      linkMenu(value.toObject(), *made.FindMade(name), S("action ") + name);
    }

  // Changes to entries loaded before or just made: each is checked before
  // any is applied, so that a mistyped name changes nothing.
  std::vector<std::pair<QJsonObject, QAction*>> changes;
  for (const QJsonObject& doc : docs)
    for (const QJsonValue& value : doc[QLatin1String("changes")].toArray()) {
      const QJsonObject entry = value.toObject();
      const QString name = entry[QLatin1String("name")].toString();
      // Finds actions of this load as well as earlier ones, so one document can change what
      // another in the same list defines.
      QAction* target = made.FindAny(name);
      if (!target) Malformed(S("change ") + name, "names no entry loaded before");
      // The kind is optional in a change. When given it serves as a check only, as an action
      // cannot change its class.
      if (entry.contains(QLatin1String("kind")) && entry[QLatin1String("kind")].toString() != KindOf(*target))
        Malformed(S("change ") + name, "names an entry of another kind");
      changes.emplace_back(entry, target);
    }
  // Applied in document order, so when two changes set the same field the later one wins.
  for (const auto& [entry, target] : changes) {
    const QString where = S("change ") + target->objectName();
    ApplyEntry(entry, *target, where);
    ApplyLinks(entry, *target, made, where, Unresolved);
    linkMenu(entry, *target, where);
  }
  // The group object stays the same and only its items are exchanged, so table actions that
  // already use it as their context menu show the new items.
  for (const auto& [group, items] : refilled) {
    group->Items()->Clear();
    FillItems(*group->Items(), items, made, S("group ") + group->objectName(), groupUnresolved, group);
  }

  // Everything read: the owner and the list take the actions and groups.
  for (auto& group : groups) group.release();
  // release() ends the temporary ownership, and the list receives the actions in the order the
  // documents define them.
  for (auto& action : made.Actions) List.Add(action.release());
}

}  // namespace

// The strict form: an item of a multi action or browser list, a default or a menu that names
// nothing raises. Names in groups are exempt.
void LoadActionCatalogue(const QByteArray& Document, QObject* Owner, foundation::TActionList& List) {
  LoadDocuments({Document}, Owner, List, nullptr);
}

// The lenient form for documents that refer to each other or to other modules. Unresolved is
// appended to, not cleared, so a caller can collect over several loads.
void LoadActionCatalogues(const QList<QByteArray>& Documents, QObject* Owner, foundation::TActionList& List,
                          QList<TCatalogueItemRef>& Unresolved) {
  LoadDocuments(Documents, Owner, List, &Unresolved);
}

void AddMainActions(QObject* Owner, foundation::TActionList& List) {
  LoadActionCatalogue(MainActionCatalogue(), Owner, List);
}

QString ActionHandlerName(const QAction* Action, const char* Event) {
  // A property that was never set reads as an empty string, so an empty result means that no
  // handler is named for the event.
  return Action ? Action->property(QByteArray(kHandlerPropertyPrefix) + Event).toString() : QString();
}

namespace {

// Fills the empty items of Items from the names Holder's items were given
// (Property), else from those List gives, index by index.
void BindItems(table::TVyxActionItems& Items, const QObject& Holder, const char* Property, const QJsonArray& List,
               const TFindCatalogueAction& Find) {
  // The names stored by FillItems take precedence, because they match the present items even after
  // a later document refilled the group. The list of the document at hand serves only when none
  // are stored.
  QStringList names = Holder.property(Property).toStringList();
  if (names.isEmpty())
    for (const QJsonValue& value : List) names << ItemName(value);
  // Bounded by both counts, as the fallback names may come from a list longer or shorter than the
  // items.
  for (int i = 0; i < names.size() && i < Items.Count(); ++i) {
    table::TVyxActionItem* item = Items.GetItem(i);
    // Skips items that already have an action and separators, so a repeated call fills only what
    // is still empty.
    if (item->Action() || names[i].isEmpty()) continue;
    if (table::TContainedAction* action = Find(names[i])) item->SetAction(action);
  }
}

}  // namespace

// Meant to follow a load, once Find can supply what was unresolved. Objects are looked up by name
// among Owner's direct children, and entries not found there are passed over. Names that Find does
// not know stay empty and can be tried again. Find is called without a test here, so it has to
// hold a function.
void BindGroupItems(const QByteArray& Document, QObject* Owner, const TFindCatalogueAction& Find) {
  const QJsonObject doc = ReadDocument(Document);
  for (const QJsonValue& value : doc[QLatin1String("groups")].toArray())
    if (auto* group = Owner->findChild<table::TVyxActionGroup*>(value[QLatin1String("name")].toString(),
                                                                 Qt::FindDirectChildrenOnly))
      BindItems(*group->Items(), *group, kItemNamesProperty, value[QLatin1String("items")].toArray(), Find);
  for (const QJsonValue& value : doc[QLatin1String("actions")].toArray()) {
    const QString name = value[QLatin1String("name")].toString();
    if (auto* multi = Owner->findChild<TVyxMultiAction*>(name, Qt::FindDirectChildrenOnly)) {
      BindItems(*multi->Items(), *multi, kItemNamesProperty, value[QLatin1String("items")].toArray(), Find);
      const QString fallback = value[QLatin1String("default")].toString();
      // A default set during the load or by a change is kept; only an action still without one
      // gets the name from this document.
      if (!multi->DefaultAction() && !fallback.isEmpty())
        if (table::TContainedAction* action = Find(fallback)) multi->SetDefaultAction(action);
    } else if (auto* execute = Owner->findChild<TVyxExecuteAction*>(name, Qt::FindDirectChildrenOnly)) {
      // Browsers() can be null for an execute action, in which case there are no items to bind.
      if (execute->Browsers())
        BindItems(*execute->Browsers(), *execute, kBrowserNamesProperty, value[QLatin1String("browsers")].toArray(),
                  Find);
    }
  }
}

QAction* FindMainAction(const foundation::TActionList& List, const QString& Name) { return List.Find(Name); }

void BuildMainMenu(const QByteArray& Document, QMenuBar& Bar, const foundation::TActionList& List,
                   const TMakeToggle& MakeToggle, const TFindCatalogueAction& Find) {
  // Needs a filled list, as actions are looked up while the menus are built. Toggles and actions
  // from outside the list come through the two callbacks.
  const QJsonObject doc = ReadDocument(Document);
  for (const QJsonValue& value : doc[QLatin1String("menus")].toArray()) {
    QMenu* menu =
        PlaceMenu(Bar, value[QLatin1String("name")].toString(), value[QLatin1String("caption")].toString());
    FillMenu(*menu, value[QLatin1String("items")].toArray(), List, MakeToggle, Find);
  }
}

namespace {

// Reads both kinds of bars into one structure; Key selects the array and which fields apply. Tool
// windows fill Kind and leave Items and Group empty, toolbars do the reverse.
QList<TCatalogueToolbar> ReadBars(const QByteArray& Document, const char* Key) {
  const bool windows = qstrcmp(Key, "toolWindows") == 0;
  QList<TCatalogueToolbar> result;
  for (const QJsonValue& value : ReadDocument(Document)[QLatin1String(Key)].toArray()) {
    TCatalogueToolbar bar;
    bar.Name = value[QLatin1String("name")].toString();
    bar.Caption = value[QLatin1String("caption")].toString();
    bar.Dock = value[QLatin1String("dock")].toString();
    const QString where = S(Key) + u' ' + bar.Name;
    if (bar.Name.isEmpty()) Malformed(S(Key), "an entry without a name");
    // The dock is required: an absent one reads as an empty text and is refused.
    if (bar.Dock != QLatin1String("top") && bar.Dock != QLatin1String("bottom")) Malformed(where, "docks top or bottom");
    if (windows) {
      bar.Kind = value[QLatin1String("kind")].toString();
      if (bar.Kind != QLatin1String("firmFilter") && bar.Kind != QLatin1String("bankAccFilter"))
        Malformed(where, "an unknown kind of tool window");
    } else {
      bar.Items = Strings(value[QLatin1String("items")]);
      bar.Group = value[QLatin1String("group")].toString();
    }
    result << bar;
  }
  return result;
}

}  // namespace

QList<TCatalogueToolbar> CatalogueToolbars(const QByteArray& Document) { return ReadBars(Document, "toolbars"); }

QList<TCatalogueToolbar> CatalogueToolWindows(const QByteArray& Document) { return ReadBars(Document, "toolWindows"); }

// Reads and parses the built-in catalogue on each call, so changes that other documents make to
// the session menu do not appear here.
QStringList SessionMenuItems() { return Strings(SessionMenuOf(ReadDocument(MainActionCatalogue()))); }

void FillSessionMenu(QMenu& Menu, const foundation::TActionList& List) {
  // Clearing deletes only actions that the menu itself owns. Those of the list are merely taken
  // out and can be added again below.
  Menu.clear();
  for (const QString& name : SessionMenuItems())
    if (QAction* action = FindMainAction(List, name)) Menu.addAction(action);
}

// The role indexes the table without a check, so it has to be a value from apTechAdmin to
// apFfmsInspector.
QString ActionRoleCode(controls::TVyxActionRole Role) { return S(kRoleCodes[Role]); }

bool ActionForRole(const QAction* Action, const QString& UserRole) {
  const auto* context = qobject_cast<const TVyxContextAction*>(Action);
  // An action that carries no roles, or cannot carry them, is open to everyone. This test has to
  // precede the one for an empty user role, otherwise a user without a role would lose the
  // unrestricted actions too.
  if (!context || context->Roles().IsEmpty()) return true;
  if (UserRole.isEmpty()) return false;
  // Compares codes, not the document's names: an action with apTrader is allowed for the user role
  // "Trader". The comparison is exact, including case.
  for (int role = apTechAdmin; role <= apFfmsInspector; ++role)
    if (context->Roles().Contains(TVyxActionRole(role)) && UserRole == QLatin1String(kRoleCodes[role])) return true;
  return false;
}

void FillTableMenu(QMenu& Menu, const QList<QAction*>& Actions, const QString& UserRole) {
  // Makes a refill possible, for example after the role changed: the old table entries go first,
  // while items added by other code stay.
  ClearTableMenu(Menu);
  const QString tables = S(kTablesCategory);
  for (QAction* action : Actions) {
    if (action == nullptr) continue;
    const QString category = action->property(kCategoryProperty).toString();
    if (!IsTableCategory(category)) continue;
    if (!ActionForRole(action, UserRole)) continue;
    QMenu* target = &Menu;
    // The part after the tables category names the nested sub-menus: a rest of "MarketData.Quotes"
    // gives two levels. An action in the bare category gives an empty path and lands directly in
    // Menu, and empty parts between dots are skipped.
    const QStringList path = category.mid(tables.size() + 1).split(u'.', Qt::SkipEmptyParts);
    for (const QString& segment : path) {
      QMenu* sub = nullptr;
      // Only sub-menus marked as made here are reused. One that other code added under the same
      // name is left alone, as ClearTableMenu would not empty it on the next fill.
      for (QMenu* child : target->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->property(kTableSubMenuProperty).toBool() && child->objectName() == segment) sub = child;
      if (sub == nullptr) {
        sub = target->addMenu(SubMenuTitle(segment));
        sub->setObjectName(segment);
        // The mark and the object name above are both needed: the mark lets ClearTableMenu remove
        // the sub-menu, and the name lets the next action with this segment find it.
        sub->setProperty(kTableSubMenuProperty, true);
      }
      target = sub;
    }
    // The action is shared with the menu and not copied, so its state shows here directly and its
    // ownership does not change.
    target->addAction(action);
  }
}

}  // namespace shell
