/*
 * Works out what a menu shows from the visible flags of its QActions, and sets those flags. The
 * counting functions only read them, while HideEmptySubmenus and TidySeparators write them.
 * HideEmptySubmenus goes depth first, so a submenu's flag is settled before its parent counts it,
 * and tidies separators last, when the items' flags are final. RefreshCaptions stands apart and
 * lays out child widgets.
 */
#include "forms/menu_utilities.h"

#include "forms/control_helpers.h"
#include "forms/toolbar_classes.h"
#include "table_actions/contained_action.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QWidget>

namespace forms {

namespace {

QList<QAction*> SubItems(const QAction* Item) {
  QMenu* menu = Item ? Item->menu<QMenu*>() : nullptr;
  return menu ? menu->actions() : QList<QAction*>();
}

bool BoundToAction(const QAction* Item) {
  if (Item->isSeparator()) return false;
  return Item->menu<QMenu*>() == nullptr || qobject_cast<const table::TContainedAction*>(Item) != nullptr;
}

void UpdateAction(QAction* Item) {
  if (auto* action = qobject_cast<table::TContainedAction*>(Item)) action->Update();
}

bool IsShown(const QAction* Item) {
  // A hidden item hides its whole branch, whatever the flags of its sub-items.
  if (!Item->isVisible()) return false;
  if (BoundToAction(Item)) return true;
  for (const QAction* sub : SubItems(Item))
    if (IsShown(sub)) return true;
  return false;
}

int CountVisible(const QList<QAction*>& Items) {
  int count = 0;
  for (const QAction* a : Items) count += a->isVisible() ? 1 : 0;
  return count;
}

// Each separator waits in pending until the next visible item decides it. For separator, A,
// separator, separator, B, separator the first is hidden because no item came before it, the
// second when the third replaces it, the third is shown at B, and the last is hidden after the
// loop.
void Tidy(const QList<QAction*>& Items, bool Recursive) {
  QAction* pending = nullptr;
  bool seenItem = false;
  for (QAction* item : Items) {
    if (item->isSeparator()) {
      // A separator hidden by an earlier tidy is still a separator here.
      if (pending) pending->setVisible(false);
      pending = item;
      continue;
    }
    if (!item->isVisible()) continue;
    if (pending) {
      pending->setVisible(seenItem);
      pending = nullptr;
    }
    seenItem = true;
    if (Recursive && !SubItems(item).isEmpty()) Tidy(SubItems(item), true);
  }
  if (pending) pending->setVisible(false);
}

}  // namespace

int VisibleItemCount(const QAction* MenuItem) { return CountVisible(SubItems(MenuItem)); }

int VisiblePopupItemCount(const QMenu* PopupMenu) { return PopupMenu ? CountVisible(PopupMenu->actions()) : 0; }

int ShownItemCount(const QWidget* Container) {
  if (Container == nullptr) return 0;
  int count = 0;
  for (const QAction* a : Container->actions()) count += IsShown(a) ? 1 : 0;
  return count;
}

QAction* ShownItemAt(const QWidget* Container, int N) {
  if (Container == nullptr) return nullptr;
  // N drops only on shown items, as the && stops at the others; a negative N finds nothing.
  for (QAction* a : Container->actions())
    if (IsShown(a) && N-- == 0) return a;
  return nullptr;
}

// MenuItem must not be null. A plain submenu holder starts from false whatever its old flag, so
// one hidden earlier returns once a sub-item is visible.
bool HideEmptySubmenus(QAction* MenuItem) {
  bool answer = false;
  if (BoundToAction(MenuItem)) {
    UpdateAction(MenuItem);
    answer = MenuItem->isVisible();
  }
  const QList<QAction*> items = SubItems(MenuItem);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    QAction* sub = *it;
    if (qobject_cast<TTBXSubmenuItem*>(sub) != nullptr || !SubItems(sub).isEmpty()) {
      if (HideEmptySubmenus(sub)) answer = true;
      continue;
    }
    UpdateAction(sub);
    if (sub->isVisible() && !sub->isSeparator()) answer = true;
  }
  MenuItem->setVisible(answer);
  if (answer) TidySeparators(MenuItem, false);
  return answer;
}

void TidySeparators(QWidget* Container, bool Recursive) {
  if (Container) Tidy(Container->actions(), Recursive);
}

void TidySeparators(QAction* MenuItem, bool Recursive) { Tidy(SubItems(MenuItem), Recursive); }

void RefreshCaptions(QWidget* Control) {
  int x = 0;
  for (QWidget* child : Control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // isHidden reads the child's own flag, so this also works before Control is shown.
    if (child->isHidden()) continue;
    child->move(x, child->y());
    x = child->x() + child->width();
    if (qobject_cast<QAbstractButton*>(child) || qobject_cast<QLabel*>(child)) child->setToolTip(Caption(child));
  }
}

}  // namespace forms
