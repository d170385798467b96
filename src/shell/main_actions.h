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
// ":/shell/main_actions.json"), an object of three arrays:
//
// "actions": one object per action, in catalogue order:
//   "name"        objectName, the name every binding uses (required)
//   "kind"        "action" (a plain command), "fileExit", "simple", "browse",
//                 "execute", "chart" or "multi" (required)
//   "caption", "hint", "shortcut" (toolkit notation), "category"
//                 (a dotted menu path, kept in the property "Category")
//   "hidden"      true: made invisible; "disabled" true: made disabled
//   "checkable"   true: a check state; "autoCheck" true: also toggles on use
//   "tag"         an integer kept as the action's data
//   "roles"       role names ("apTrader", ...) the action is limited to;
//   "rolesExcept" every role but those; neither: no limit
//   "params"      [{"name", "value" | "values": [...], "relation": "prEQ"...,
//                 "hidden", "criteria"}]; several values are the defaults
//                 tried in turn ("%FIELD" from the window's current row,
//                 "%%NAME" from the global parameters)
//   "colors"      [{"name", "caption", "back", "fore"}] with colours written
//                 "0xAARRGGBB"
//   browse only:  "table", "fields", "hiddenFields", "order", "options"
//                 (["boMultiSelect", ...]; absent: the default options),
//                 "helpContext", "menu" (the name of a group below)
//   execute only: "transaction", "confirmation", "executeOptions"
//   multi only:   "items" (action names), "default" (one of them)
//   Every browse action opens its table from the store "HB".
//
// "groups": [{"name", "items": [...]}], context menus made as action groups
//   (children of the owner, objectName the group's name); an item is "-" (a
//   separator) or {"action", "options": ["aoDefault", "aoRequireRecord",
//   "aoNoImage", ...]}. An item naming an action the document does not hold
//   stays empty until BindGroupItems finds it.
//
// "menus": the menu bar in order, [{"name", "caption", "items": [...]}]; an
//   item is an action name, {"action", "caption"} (the action under another
//   caption), {"menu", "caption", "items"} (a sub-menu, filled later when it
//   has no items), {"toggle", "caption"} (a visibility toggle the window
//   makes) or {"separator": name}.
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

// The terminal's own catalogue document.
QByteArray MainActionCatalogue();

// Creates the document's actions, owned by Owner, and adds them to List in
// catalogue order; the groups become children of Owner. Each action's
// objectName is its catalogue name. A malformed document, an unknown kind,
// role, option or relation, or a group or multi item naming nothing known
// raises EConvertError naming the entry, before anything is added.
void LoadActionCatalogue(const QByteArray& Document, QObject* Owner, foundation::TActionList& List);

// The terminal's catalogue into List (LoadActionCatalogue of MainActionCatalogue).
void AddMainActions(QObject* Owner, foundation::TActionList& List);

// Fills the empty items of Owner's groups with the actions Find gives for the
// names the document wrote there (actions of other modules); an item Find
// does not answer stays empty.
void BindGroupItems(const QByteArray& Document, QObject* Owner,
                    const std::function<table::TContainedAction*(const QString& Name)>& Find);

// The action of List whose objectName is Name, or none.
QAction* FindMainAction(const foundation::TActionList& List, const QString& Name);

// What the menu bar needs of the window: the visibility toggle named by a
// menu item ({"toggle"}); none leaves the item out.
using TMakeToggle = std::function<QAction*(const QString& Name, const QString& Caption, QObject* Parent)>;

// Builds the document's menu bar on Bar, in its order. A menu or sub-menu
// already on Bar (by objectName) is taken over, retitled and moved to its
// place, so that items added to it earlier stay; its catalogue items follow
// them. Actions List does not hold are left out.
void BuildMainMenu(const QByteArray& Document, QMenuBar& Bar, const foundation::TActionList& List,
                   const TMakeToggle& MakeToggle);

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
