/*
 * Toggle items and docks keep themselves in step with other widgets through event filters: an item
 * watches the control it shows and hides, a dock watches its parent for resizes. Both filters only
 * observe and hand the event on to the base class. The submenu item relays its menu's opening
 * signal to a callback instead.
 */
#include "forms/toolbar_classes.h"

#include "forms/control_helpers.h"

#include <QEvent>

namespace forms {

TTBXSeparatorItem::TTBXSeparatorItem(QObject* Parent) : QAction(QStringLiteral("-"), Parent) { setSeparator(true); }

TTBXSubmenuItem::TTBXSubmenuItem(QObject* Parent) : QAction(Parent), fSubmenu(new QMenu) {
  setMenu(fSubmenu);
  connect(fSubmenu, &QMenu::aboutToShow, this, [this] {
    if (isVisible() && isEnabled() && OnPopup) OnPopup(this, false);
  });
}

// The menu has no parent and QAction does not own a menu given to setMenu, so it must be deleted
// here.
TTBXSubmenuItem::~TTBXSubmenuItem() { delete fSubmenu; }

TTBXVisibilityToggleItem::TTBXVisibilityToggleItem(QObject* Parent) : QAction(Parent) {
  setCheckable(true);
  connect(this, &QAction::triggered, this, &TTBXVisibilityToggleItem::Click);
}

void TTBXVisibilityToggleItem::SetControl(QWidget* Value) {
  if (Value == fControl.data()) return;
  if (fControl) fControl->removeEventFilter(this);
  fControl = Value;
  if (Value) {
    Value->installEventFilter(this);
    const QString caption = Caption(Value);
    if (text().isEmpty() && !caption.isEmpty()) setText(caption);
  }
  Refresh();
}

// Uses isHidden, not isVisible: a child control in a window not yet open still counts as shown
// unless it was hidden explicitly.
void TTBXVisibilityToggleItem::Refresh() { setChecked(fControl && !fControl->isHidden()); }

void TTBXVisibilityToggleItem::Click() {
  if (fControl) fControl->setVisible(fControl->isHidden());
  Refresh();
}

bool TTBXVisibilityToggleItem::eventFilter(QObject* Watched, QEvent* Event) {
  // These events report a change of the control's own state even while its parent is hidden.
  if (Watched == fControl.data() && (Event->type() == QEvent::ShowToParent || Event->type() == QEvent::HideToParent))
    Refresh();
  return QAction::eventFilter(Watched, Event);
}

TTBXDock::TTBXDock(QWidget* Parent) : QWidget(Parent) {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
  if (Parent) Parent->installEventFilter(this);
  Align();
}

void TTBXDock::SetPosition(TTBDockPosition Value) {
  fPosition = Value;
  Align();
}

void TTBXDock::Align() {
  QWidget* parent = parentWidget();
  if (parent == nullptr) return;
  const int pw = parent->width(), ph = parent->height();
  switch (fPosition) {
    case TTBDockPosition::dpTop: setGeometry(0, 0, pw, height()); break;
    // A dock 30 high in a parent 600 high lands at y 570.
    case TTBDockPosition::dpBottom: setGeometry(0, ph - height(), pw, height()); break;
    case TTBDockPosition::dpLeft: setGeometry(0, 0, width(), ph); break;
    case TTBDockPosition::dpRight: setGeometry(pw - width(), 0, width(), ph); break;
  }
}

bool TTBXDock::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == parentWidget() && Event->type() == QEvent::Resize) Align();
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace forms
