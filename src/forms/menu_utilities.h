// Tidying of menus: counting the items a user would see, hiding submenus
// that would open empty, and hiding separators at either end of a menu or
// next to another separator. In Qt a menu item is a QAction; its sub-items
// are the actions of its submenu. An item is shown when it is visible and is
// either bound to an action (any action but a separator or a submenu holder,
// and table actions always) or has at least one shown sub-item.
// User-interface thread only.
#pragma once

#include <QList>

class QAction;
class QMenu;
class QWidget;

namespace forms {

int VisibleItemCount(const QAction* MenuItem);
int VisiblePopupItemCount(const QMenu* PopupMenu);
// The shown items of a menu, menu bar or tool bar; 0 for none.
int ShownItemCount(const QWidget* Container);
// The N-th shown item counting from 0, or none.
QAction* ShownItemAt(const QWidget* Container, int N);

// Updates the item's actions and hides it when nothing under it would be
// shown; whether it stays visible. Separators of a visible item are tidied.
bool HideEmptySubmenus(QAction* MenuItem);

// Hides separators at the start, at the end and next to another separator,
// and shows the others; with Recursive the submenus too.
void TidySeparators(QWidget* Container, bool Recursive);
void TidySeparators(QAction* MenuItem, bool Recursive);

// Lines the visible children up left to right from 0, and gives each one
// with a caption that caption as its hint.
void RefreshCaptions(QWidget* Control);

}  // namespace forms
