// The main window's own action catalogue: the "&Session" commands and the
// table actions of the "&Table" menu, with their captions, short cuts,
// categories, roles and, for the table actions, the table, fields, order,
// options, hidden parameters and colour items of the window they open.
// The main window binds the Execute and Update handlers by name
// (FindMainAction); a table action without an Execute handler opens its
// window through the main window's context handler.
// User-interface thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "controls/actions/context_action.h"

class QAction;
class QMenu;
class QObject;

namespace foundation {
class TActionList;
}

namespace shell {

// The store every table action of the catalogue opens its table from.
inline constexpr const char* kMainStoreName = "HB";
// The dynamic property that holds an action's category: a dotted menu path.
inline constexpr const char* kCategoryProperty = "Category";
// The category of the table actions; "Tables.<Sub>" puts one into a sub-menu.
inline constexpr const char* kTablesCategory = "Tables";

// Creates the catalogue's actions, owned by Owner, and adds them to List in
// catalogue order. Each action's objectName is its catalogue name.
void AddMainActions(QObject* Owner, foundation::TActionList& List);

// The action of List whose objectName is Name, or none.
QAction* FindMainAction(const foundation::TActionList& List, const QString& Name);

// The names of the "&Session" menu's items, in the menu's order.
QStringList SessionMenuItems();
// Fills Menu with those actions of List, in that order; an action List does
// not hold is left out. The menu's earlier items are removed first.
void FillSessionMenu(QMenu& Menu, const foundation::TActionList& List);

// The role's code as the role names of the access rules write it
// ("TechAdmin", "ClearAdmin", "FsfrInspect", ...).
QString ActionRoleCode(controls::TVyxActionRole Role);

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
