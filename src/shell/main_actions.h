// The main window's own action catalogue, kept as data: the actions with
// their kinds, captions, short cuts, categories, roles, the table windows the
// table actions open, parameter defaults and colour items, the context menus
// of the main window's table windows, and the menu bar. The main window binds
// the Execute and Update handlers by name (FindMainAction); a table action
// without an Execute handler opens its window through the main window's
// context handler. An edition's catalogue is a second document of the same
// form, loaded into its own list.
// User-interface thread only.
//
// The document is JSON (the terminal's own is the resource
// ":/shell/main_actions.json"), an object of these arrays (each may be absent):
//
// "actions": one object per action, in catalogue order:
//   "name"        objectName, the name every binding uses (required)
//   "kind"        "action" (a plain command), "fileExit", "simple", "browse",
//                 "execute", "chart" or "multi" (required)
//   "caption", "hint", "shortcut" (toolkit notation; "Enter" is both the
//                 main and the keypad key), "category" (a dotted menu path,
//                 kept in the property "Category")
//   "hidden"      true: made invisible; "disabled" true: made disabled
//   "checkable"   true: a check state; "autoCheck" true: also toggles on use
//   "tag"         an integer kept as the action's data
//   "imageIndex"  the image of the action in the program's image list
//   "roles"       role names ("apTrader", ...) the action is limited to;
//   "rolesExcept" every role but those; neither: no limit
//   "market"      "mktEquities", "mktNone" (never available) or another
//                 market type's name; absent: any market
//   "orderMethods" a hex string ("0x200404"): available only while some
//                 selected board offers one of the bits; absent: always
//   "handlers"    {"execute", "update", "prepare", "format", "getText"}: the
//                 names of the owner's handlers for those events, kept on the
//                 action (ActionHandlerName) for the owner to bind
//   "params"      [{"name", "value" | "values": [...], "relation": "prEQ",
//                 "prNE", "prLT", "prNN", "prEE" ..., "options": ["poStorable",
//                 "poSkipNull", "poStoreNull", "poCriteria", "poFirmId",
//                 "poNoCompare", ...] (absent: poStorable), "criteria" (adds
//                 poCriteria alone), "hidden", "disabled", "alias" (the
//                 column of the source row)}]; several values are the
//                 defaults tried in turn, or for a window's filter the values
//                 any of which matches ("%FIELD" from the window's current
//                 row, "%%NAME" from the global parameters, "%!FIELD" the
//                 opposite side); a name "A;B" is one parameter over the
//                 columns A and B
//   "colors"      [{"name", "caption", "back", "fore"}] with colours written
//                 "0xAARRGGBB"
//   browse only:  "table", "fields", "hiddenFields", "order", "options"
//                 (["boMultiSelect", ...]; absent: the default options),
//                 "helpContext", "menu" (the name of a group below)
//   execute only: "transaction", "confirmation", "executeOptions",
//                 "browsers" [{"action", "options": ["aoRequireRecord"]}]
//                 (the windows the transaction is offered in)
//   multi only:   "items" (action names), "default" (one of them),
//                 "multiOptions" (["maCaption", "maBorrowImage"])
//   Every browse action opens its table from the store "HB".
//
// "changes": entries loaded before (another document's) changed in place:
//   {"name", and any field of an action above but "kind"}; a "kind", when
//   given, must be the entry's. One definition per entry: a change never
//   copies it.
//
// "groups": [{"name", "items": [...]}], context menus made as action groups
//   (children of the owner, objectName the group's name); an item is "-" (a
//   separator), an action name, or {"action", "options": ["aoDefault",
//   "aoRequireRecord", "aoNoImage", ...]}. A group of a name the owner
//   already holds keeps its object and has its items replaced.
//
// An item of a group, a multi action, a menu or a tool bar naming
// "module.Action" is that data module's action (mdlReports.Report); such an
// item, and one naming an action the documents do not hold, stays empty
// until BindGroupItems finds it.
//
// "menus": the menu bar in order, [{"name", "caption", "items": [...]}]; an
//   item is an action name, {"action", "caption"} (the action under another
//   caption), {"menu", "caption", "items"} (a sub-menu, filled later when it
//   has no items), {"toggle", "caption"} (a visibility toggle the window
//   makes) or {"separator": name}.
//
// "toolbars": [{"name", "caption", "dock": "top" | "bottom", "items": [...]}]
//   in order; an item is an action name or "-".
// "toolWindows": [{"name", "caption", "dock", "kind": "firmFilter" |
//   "bankAccFilter"}]: the window's tool windows of those kinds.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "controls/actions/context_action.h"

class QAction;
class QMenu;
class QMenuBar;
class QObject;

namespace foundation {
class TActionList;
}

namespace table {
class TContainedAction;
}

namespace shell {

// The store every table action of the catalogue opens its table from.
inline constexpr const char* kMainStoreName = "HB";
// The dynamic property that holds an action's category: a dotted menu path.
inline constexpr const char* kCategoryProperty = "Category";
// The category of the table actions; "Tables.<Sub>" puts one into a sub-menu.
inline constexpr const char* kTablesCategory = "Tables";

// The events an entry's "handlers" names the owner's handlers for.
inline constexpr const char* kHandlerEvents[] = {"execute", "update", "prepare", "format", "getText"};

// The terminal's own catalogue document.
QByteArray MainActionCatalogue();

// The name of the owner's handler the document gave Action for Event (one of
// kHandlerEvents); empty when none.
QString ActionHandlerName(const QAction* Action, const char* Event);

// An item a load left empty: the entry ("group ctxSecs", "action EnterGroup")
// and the name the item gives.
struct TCatalogueItemRef {
  QString Entry;
  QString Item;
};

using TFindCatalogueAction = std::function<table::TContainedAction*(const QString& Name)>;

// Creates the document's actions, owned by Owner, and adds them to List in
// catalogue order; the groups become children of Owner. Each action's
// objectName is its catalogue name. A malformed document, an unknown kind,
// role, option or relation, or a group or multi item naming nothing known
// raises EConvertError naming the entry, before anything is added.
void LoadActionCatalogue(const QByteArray& Document, QObject* Owner, foundation::TActionList& List);

// Documents loaded as one catalogue over the actions List already holds (an
// earlier catalogue's): every document's actions are made first, so that an
// item, default, browser or menu of one may name an action of another or of
// List; then the groups (a group the owner already holds has its items
// replaced), then the "changes" to List's or the documents' actions. Items
// naming nothing known are left empty and listed in Unresolved. A malformed
// document, a name defined twice, or a change to nothing known raises
// EConvertError naming the entry: before anything is added when the error is
// in an action or group, after the changes before it when in a change.
void LoadActionCatalogues(const QList<QByteArray>& Documents, QObject* Owner, foundation::TActionList& List,
                          QList<TCatalogueItemRef>& Unresolved);

// The terminal's catalogue into List (LoadActionCatalogue of MainActionCatalogue).
void AddMainActions(QObject* Owner, foundation::TActionList& List);

// Fills the empty items of Owner's groups, multi actions and execute actions'
// browsers with the actions Find gives for the names the document wrote
// there (actions of other modules); an item Find does not answer stays empty.
void BindGroupItems(const QByteArray& Document, QObject* Owner, const TFindCatalogueAction& Find);

// The action of List whose objectName is Name, or none.
QAction* FindMainAction(const foundation::TActionList& List, const QString& Name);

// What the menu bar needs of the window: the visibility toggle named by a
// menu item ({"toggle"}); none leaves the item out.
using TMakeToggle = std::function<QAction*(const QString& Name, const QString& Caption, QObject* Parent)>;

// Builds the document's menu bar on Bar, in its order. A menu or sub-menu
// already on Bar (by objectName) is taken over, retitled and moved to its
// place, so that items added to it earlier stay; its catalogue items follow
// them. An action List does not hold is asked of Find (a module's); one
// neither answers is left out.
void BuildMainMenu(const QByteArray& Document, QMenuBar& Bar, const foundation::TActionList& List,
                   const TMakeToggle& MakeToggle, const TFindCatalogueAction& Find = {});

// A tool bar or tool window of the document: its name, caption, dock
// ("top", "bottom"), and its items (tool bars) or kind (tool windows).
struct TCatalogueToolbar {
  QString Name;
  QString Caption;
  QString Dock;
  QString Kind;
  QStringList Items;
};
// The document's "toolbars" and "toolWindows" in order; an unknown dock or
// kind raises EConvertError naming the entry.
QList<TCatalogueToolbar> CatalogueToolbars(const QByteArray& Document);
QList<TCatalogueToolbar> CatalogueToolWindows(const QByteArray& Document);

// The names of the "&Session" menu's items, in the menu's order.
QStringList SessionMenuItems();
// Fills Menu with those actions of List, in that order; an action List does
// not hold is left out. The menu's earlier items are removed first.
void FillSessionMenu(QMenu& Menu, const foundation::TActionList& List);

// The role's code as the role names of the access rules write it
// ("TechAdmin", "ClearAdmin", "FsfrInspect", ...).
QString ActionRoleCode(controls::TVyxActionRole Role);

// Whether Action is for the user of role UserRole (a code as ActionRoleCode
// gives): always for an action without roles; for one limited to roles,
// when one of them has that code (never for an empty UserRole).
bool ActionForRole(const QAction* Action, const QString& UserRole);

// Fills the "&Table" menu at run time, once the user's role is known: every
// action of Actions whose category is "Tables" or a path below it, in the
// order given. An action limited to roles appears only when one of them has
// the code UserRole (an empty UserRole: only actions without roles). The
// path below "Tables" names nested sub-menus, each made where its first
// action comes, titled by its segment with a blank before each inner capital
// ("MarketData" is "Market Data"). What an earlier fill added is removed
// first and any other item of the menu kept, so the menu may be filled again
// after another logon.
void FillTableMenu(QMenu& Menu, const QList<QAction*>& Actions, const QString& UserRole);

}  // namespace shell
