// The menu, toolbar, dock and button classes the forms describe their menus
// and tool bars with, as thin classes over Qt's own. Most only keep the
// properties the forms store; three behave: the submenu item announces its
// popup, the visibility toggle item shows and hides a control and checks
// itself while that control is visible, and the dock aligns itself to an
// edge of its parent. User-interface thread only.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace forms {

class TTBXItem : public QAction {
  Q_OBJECT

public:
  explicit TTBXItem(QObject* Parent = nullptr) : QAction(Parent) {}
};

// Created with the text "-": a separator.
class TTBXSeparatorItem : public QAction {
  Q_OBJECT

public:
  explicit TTBXSeparatorItem(QObject* Parent = nullptr);
};

// A menu item with a submenu; OnPopup fires (FromLink false) each time the
// submenu opens while the item is visible and enabled.
class TTBXSubmenuItem : public QAction {
  Q_OBJECT

public:
  using TTBXSubmenuPopupEvent = std::function<void(QAction* Sender, bool FromLink)>;

  explicit TTBXSubmenuItem(QObject* Parent = nullptr);
  ~TTBXSubmenuItem() override;

  QMenu* Submenu() const { return fSubmenu; }

  TTBXSubmenuPopupEvent OnPopup;

private:
  QMenu* fSubmenu;
};

// A checkable item that shows and hides Control; its check mark follows the
// control's own visibility. A control freed elsewhere is forgotten.
class TTBXVisibilityToggleItem : public QAction {
  Q_OBJECT

public:
  explicit TTBXVisibilityToggleItem(QObject* Parent = nullptr);

  QWidget* Control() const { return fControl.data(); }
  // A control with a caption gives an item without text its text.
  void SetControl(QWidget* Value);
  // Sets the check mark from the control: checked while it is set and visible.
  void Refresh();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Click();

  QPointer<QWidget> fControl;
};

class TTBXToolbar : public QToolBar {
  Q_OBJECT

public:
  explicit TTBXToolbar(QWidget* Parent = nullptr) : QToolBar(Parent) {}

  // Kept for the forms that store them; they change nothing.
  int DockRow = 0;
  int DockPos = 0;
  QString Caption;
  bool HideWhenInactive = false;
  int ClientAreaWidth = 0;
  int ClientAreaHeight = 0;
  int MinClientWidth = 0;
  int MinClientHeight = 0;
  int MaxClientWidth = 0;
  int MaxClientHeight = 0;
};

class TTBXToolWindow : public TTBXToolbar {
  Q_OBJECT

public:
  using TTBXToolbar::TTBXToolbar;
};

class TTBXMenuBar : public QMenuBar {
  Q_OBJECT

public:
  using QMenuBar::QMenuBar;
};

class TTBXToolButton : public QToolButton {
  Q_OBJECT

public:
  using QToolButton::QToolButton;
};

class TTBXPopupMenu : public QMenu {
  Q_OBJECT

public:
  using QMenu::QMenu;
};

enum class TTBDockPosition { dpTop, dpBottom, dpLeft, dpRight };

// A white strip that keeps itself on one edge of its parent, across the
// parent's width (top, bottom) or height (left, right).
class TTBXDock : public QWidget {
  Q_OBJECT

public:
  explicit TTBXDock(QWidget* Parent);

  TTBDockPosition Position() const { return fPosition; }
  void SetPosition(TTBDockPosition Value);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Align();

  TTBDockPosition fPosition = TTBDockPosition::dpTop;
};

enum class TButtonStyle { bsNormal, bsFlat };

class TTBXButton : public QPushButton {
  Q_OBJECT

public:
  using QPushButton::QPushButton;

  // Kept for the forms that store them; they change nothing.
  int GroupIndex = 0;
  bool AllowAllUnchecked = false;
  int BorderSize = 0;
  TButtonStyle ButtonStyle = TButtonStyle::bsNormal;
  bool ShowFocusRect = false;
};

}  // namespace forms
