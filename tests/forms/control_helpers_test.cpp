/*
 * Checks the small helpers that forms use on plain Qt widgets: radio groups, client sizes, tabs,
 * captions and tab order, then menu separators, submenus and toolbar items. The helpers work on
 * the widgets' own state, so the tests build bare widgets, call a helper and read the result back
 * from Qt. Menu and toolbar objects also react to changes made elsewhere, either at an explicit
 * refresh or through Qt's signals and resize events.
 */
#include "forms/control_helpers.h"
#include "forms/menu_utilities.h"
#include "forms/toolbar_classes.h"

#include "forms_test_helpers.h"
#include "table_actions/contained_action.h"
#include "vyx_test.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <gtest/gtest.h>

using namespace forms;

TEST(ControlHelpers, RadioGroupItemIndexCountsRadioButtonsOnly) {
  EnsureFormsApplication();
  QGroupBox group;
  auto* a = new QRadioButton(&group);
  new QLabel(QStringLiteral("Side"), &group);  // a label among the buttons is not counted
  auto* b = new QRadioButton(&group);
  auto* c = new QRadioButton(&group);
  EXPECT_EQ(ItemIndex(&group), -1);
  c->setChecked(true);
  EXPECT_EQ(ItemIndex(&group), 2);
  SetItemIndex(&group, 1);
  EXPECT_TRUE(b->isChecked());
  EXPECT_EQ(ItemIndex(&group), 1);
  // An index of -1 does not clear the group: the button checked before stays checked. An empty
  // group likewise ignores an index and goes on answering -1.
  SetItemIndex(&group, -1);
  EXPECT_TRUE(b->isChecked());
  EXPECT_FALSE(a->isChecked());
  QGroupBox empty;
  SetItemIndex(&empty, 0);
  EXPECT_EQ(ItemIndex(&empty), -1);
}

TEST(ControlHelpers, ClientSizeLeavesOutThePadding) {
  EnsureFormsApplication();
  QWidget control;
  control.resize(100, 60);
  EXPECT_EQ(ClientWidth(&control), 100);
  // The margins take 5 + 5 = 10 from the width and 4 + 6 = 10 from the height. The setters add
  // them back, so a client width of 90 gives a control 100 wide, and a client height of 20 gives
  // one 30 high.
  control.setContentsMargins(5, 4, 5, 6);
  EXPECT_EQ(ClientWidth(&control), 90);
  EXPECT_EQ(ClientHeight(&control), 50);
  // The rectangle starts at 0, 0 and not at the margins, so it gives a size and not the content's
  // place inside the control.
  EXPECT_EQ(ClientRect(&control), QRect(0, 0, 90, 50));
  SetClientWidth(&control, 90);
  EXPECT_EQ(control.width(), 100);
  SetClientHeight(&control, 20);
  EXPECT_EQ(control.height(), 30);
}

TEST(ControlHelpers, TabsKeepTheirObjectsAndAddTabAnswersTheOldCount) {
  EnsureFormsApplication();
  QTabBar tabs;
  QObject first, fourth;
  for (const char* caption : {"Orders", "Trades", "Quotes"}) AddTab(&tabs, QString::fromLatin1(caption), &first);
  // The answer is the count before adding, which is also the new tab's index.
  EXPECT_EQ(AddTab(&tabs, QStringLiteral("Positions"), &fourth), 3);
  EXPECT_EQ(TabsCount(&tabs), 4);
  EXPECT_EQ(GetTabObject(&tabs, 3), &fourth);
  SetTabText(&tabs, 3, QStringLiteral("&Limits"));
  EXPECT_EQ(GetTabText(&tabs, 3), QStringLiteral("&Limits"));
  // Removing the first tab moves the others down by one. The object has to move with its tab, from
  // index 3 to 2.
  DeleteTab(&tabs, 0);
  EXPECT_EQ(GetTabObject(&tabs, 2), &fourth);
}

TEST(ControlHelpers, CaptionsAreStoredUnchanged) {
  EnsureFormsApplication();
  // The double ampersand, the backslash followed by n and the braces must all come back as
  // written, without being read as a shortcut, a line break or a placeholder.
  const QString text = QStringLiteral("R&&D\\n ${Firm}");
  QLabel label;
  QPushButton button;
  QLineEdit edit;
  QGroupBox group;
  QWidget window;
  for (QWidget* w : std::initializer_list<QWidget*>{&label, &button, &edit, &group, &window}) {
    SetCaption(w, text);
    EXPECT_EQ(Caption(w), text) << w->metaObject()->className();
  }
  EXPECT_EQ(group.title(), text);
  EXPECT_EQ(window.windowTitle(), text);
}

TEST(ControlHelpers, NextControlFollowsTheTabOrder) {
  EnsureFormsApplication();
  QWidget form;
  auto* first = new QLineEdit(&form);
  // A plain QWidget takes no focus by default, so the search passes over the panel itself but
  // still goes into it and finds the editor inside.
  auto* panel = new QWidget(&form);
  auto* inner = new QLineEdit(panel);
  auto* label = new QLabel(&form);
  auto* last = new QPushButton(&form);
  form.show();
  EXPECT_EQ(FindNextControl(&form, first, true, true, false), inner);
  EXPECT_EQ(FindNextControl(&form, first, true, true, true), last);  // only direct children
  // The search wraps at both ends: forward from the last control gives the first, and backward
  // from the first gives the last.
  EXPECT_EQ(FindNextControl(&form, last, true, true, false), first);
  EXPECT_EQ(FindNextControl(&form, first, false, true, false), last);
  EXPECT_NE(FindNextControl(&form, inner, true, false, false), nullptr);
  (void)label;
  SelectFirst(&form);
  EXPECT_EQ(form.focusWidget(), first);
}

namespace {

QAction* Separator(QMenu& M) { return M.addSeparator(); }

}  // namespace

TEST(MenuUtilities, SeparatorsShowOnlyBetweenItems) {
  EnsureFormsApplication();
  QMenu menu;
  QAction* s1 = Separator(menu);
  menu.addAction(QStringLiteral("A"));
  QAction* s2 = Separator(menu);
  QAction* s3 = Separator(menu);
  menu.addAction(QStringLiteral("B"));
  QAction* s4 = Separator(menu);
  // Of several separators in a row the last one stays, so s3 is shown and s2 is not. Those at the
  // start and the end have nothing to divide and are hidden.
  TidySeparators(&menu, false);
  EXPECT_FALSE(s1->isVisible());
  EXPECT_FALSE(s2->isVisible());
  EXPECT_TRUE(s3->isVisible());
  EXPECT_FALSE(s4->isVisible());
  // Tidied again after B is hidden, the separator before it goes too.
  menu.actions()[4]->setVisible(false);
  TidySeparators(&menu, false);
  EXPECT_FALSE(s3->isVisible());
  EXPECT_EQ(ShownItemCount(&menu), 1);
  EXPECT_EQ(ShownItemAt(&menu, 0)->text(), QStringLiteral("A"));
  EXPECT_EQ(ShownItemAt(&menu, 1), nullptr);
}

TEST(MenuUtilities, SubmenuWithNothingToShowIsHidden) {
  EnsureFormsApplication();
  QMenu root;
  TTBXSubmenuItem empty;
  empty.Submenu()->addSeparator();
  empty.Submenu()->addAction(QStringLiteral("Hidden"))->setVisible(false);
  table::TContainedAction selfHiding;
  selfHiding.setText(QStringLiteral("Hides on update"));
  // This action is visible until its update handler runs, so the submenu is found empty only if
  // the actions are updated before they are counted.
  selfHiding.OnUpdate = [](table::TContainedAction* a) { a->setVisible(false); };
  empty.Submenu()->addAction(&selfHiding);
  root.addAction(&empty);

  TTBXSubmenuItem full;
  full.Submenu()->addSeparator();
  full.Submenu()->addAction(QStringLiteral("Shown"));
  QAction* trailing = full.Submenu()->addSeparator();
  root.addAction(&full);

  // The empty submenu is nested one level deeper here. The check has to go down first, because the
  // outer item can be hidden only once the inner one is known to show nothing.
  QAction top(QStringLiteral("Top"));
  auto* nested = new QMenu(&root);
  top.setMenu(nested);
  nested->addAction(&empty);
  EXPECT_FALSE(HideEmptySubmenus(&top));
  EXPECT_FALSE(empty.isVisible());
  EXPECT_FALSE(top.isVisible());
  EXPECT_TRUE(HideEmptySubmenus(&full));
  EXPECT_TRUE(full.isVisible());
  EXPECT_FALSE(trailing->isVisible());
  EXPECT_EQ(VisibleItemCount(&full), 1);  // the separators at both ends went
  // The root menu holds both submenus, and hiding the empty one leaves a single shown item.
  EXPECT_EQ(ShownItemCount(&root), 1);
}

TEST(ToolbarClasses, VisibilityToggleFollowsItsControl) {
  EnsureFormsApplication();
  QWidget form;
  auto* panel = new QGroupBox(QStringLiteral("Positions"), &form);
  TTBXVisibilityToggleItem item;
  item.SetControl(panel);
  EXPECT_EQ(item.text(), QStringLiteral("Positions"));
  EXPECT_TRUE(item.isChecked());
  panel->hide();  // hidden elsewhere
  // The item does not notice on its own that the panel was hidden, so the checkmark changes only
  // at the refresh.
  item.Refresh();
  EXPECT_FALSE(item.isChecked());
  item.trigger();
  // The form is never shown, so isVisible() would be false throughout. isHidden() reports the
  // panel's own state, which is what the toggle changes.
  EXPECT_FALSE(panel->isHidden());
  EXPECT_TRUE(item.isChecked());
  item.trigger();
  EXPECT_TRUE(panel->isHidden());
  EXPECT_FALSE(item.isChecked());
  delete panel;
  // The item does not own its control. Once the control is deleted the pointer reads null, and a
  // refresh must cope with that and leave the item unchecked.
  EXPECT_EQ(item.Control(), nullptr);
  item.Refresh();
  EXPECT_FALSE(item.isChecked());
}

TEST(ToolbarClasses, SubmenuAnnouncesItsPopupWhileEnabled) {
  EnsureFormsApplication();
  TTBXSubmenuItem item;
  QList<bool> fromLink;
  item.OnPopup = [&](QAction* Sender, bool FromLink) {
    EXPECT_EQ(Sender, &item);
    fromLink << FromLink;
  };
  // The signal is emitted by hand, so no menu has to open on screen. The second emission comes
  // while the item is disabled and must not reach the handler, which leaves one entry in the list.
  emit item.Submenu()->aboutToShow();
  item.setEnabled(false);
  emit item.Submenu()->aboutToShow();
  EXPECT_EQ(fromLink, QList<bool>({false}));
}

TEST(ToolbarClasses, DockKeepsToItsEdge) {
  EnsureFormsApplication();
  QWidget parent;
  parent.resize(400, 300);
  parent.show();  // a hidden widget gets its resize events only when shown
  auto* dock = new TTBXDock(&parent);
  // Only the thickness is chosen here; the dock takes its length from the parent. At the bottom
  // its top edge is 300 - 30 = 270, and after the parent shrinks to a height of 200 it is 170.
  dock->resize(dock->width(), 30);
  dock->SetPosition(TTBDockPosition::dpTop);
  EXPECT_EQ(dock->geometry(), QRect(0, 0, 400, 30));
  dock->SetPosition(TTBDockPosition::dpBottom);
  EXPECT_EQ(dock->geometry(), QRect(0, 270, 400, 30));
  parent.resize(500, 200);
  EXPECT_EQ(dock->geometry(), QRect(0, 170, 500, 30));
  // For a vertical edge the width is the thickness, so it is set before the dock moves. On the
  // right the dock starts at 500 - 20 = 480 and fills the parent's height of 200.
  dock->resize(20, dock->height());
  dock->SetPosition(TTBDockPosition::dpRight);
  EXPECT_EQ(dock->geometry(), QRect(480, 0, 20, 200));
}
