/*
 * Gives Qt widgets a uniform set of free functions for captions, geometry, focus order, radio
 * groups, lists, tabs, painting and buttons. They keep no state of their own: results come from
 * the widgets, and attached objects are stored as plain pointers in item or tab data. The focus
 * functions share one path, in which TabList flattens the window's focus chain and FindNextControl
 * or SelectFirst picks from it. Except where null is tested, the widget passed in must exist.
 */
#include "forms/control_helpers.h"

#include "foundation/application/posted_messages.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTextEdit>
#include <QVariant>

namespace forms {

// Known classes are tried before the window test, so a label shown as a window still gives its
// text. The last resort is a "text" property; a widget without one gives an empty string.
QString Caption(const QWidget* Control) {
  if (Control == nullptr) return QString();
  if (auto* label = qobject_cast<const QLabel*>(Control)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(Control)) return button->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(Control)) return edit->text();
  if (auto* group = qobject_cast<const QGroupBox*>(Control)) return group->title();
  if (auto* memo = qobject_cast<const QTextEdit*>(Control)) return memo->toPlainText();
  if (auto* memo = qobject_cast<const QPlainTextEdit*>(Control)) return memo->toPlainText();
  if (Control->isWindow()) return Control->windowTitle();
  return Control->property("text").toString();
}

// Tests the classes in the same order as Caption, so both reach the same text. On a widget with no
// "text" property the last branch creates a dynamic one, which Caption then reads back.
void SetCaption(QWidget* Control, const QString& Value) {
  if (Control == nullptr) return;
  if (auto* label = qobject_cast<QLabel*>(Control))
    label->setText(Value);
  else if (auto* button = qobject_cast<QAbstractButton*>(Control))
    button->setText(Value);
  else if (auto* edit = qobject_cast<QLineEdit*>(Control))
    edit->setText(Value);
  else if (auto* group = qobject_cast<QGroupBox*>(Control))
    group->setTitle(Value);
  else if (auto* memo = qobject_cast<QTextEdit*>(Control))
    memo->setPlainText(Value);
  else if (auto* memo = qobject_cast<QPlainTextEdit*>(Control))
    memo->setPlainText(Value);
  else if (Control->isWindow())
    Control->setWindowTitle(Value);
  else
    Control->setProperty("text", Value);
}

int Left(const QWidget* Control) { return Control->x(); }
int Top(const QWidget* Control) { return Control->y(); }
void SetLeft(QWidget* Control, int Value) { Control->move(Value, Control->y()); }
void SetTop(QWidget* Control, int Value) { Control->move(Control->x(), Value); }

// Only the size is reduced by the margins; the origin stays at 0, 0. A width of 100 with margins
// of 2 on both sides gives 96, and SetClientWidth(96) leads back to 100.
QRect ClientRect(const QWidget* Control) {
  const QMargins m = Control->contentsMargins();
  return QRect(0, 0, Control->width() - (m.left() + m.right()), Control->height() - (m.top() + m.bottom()));
}

int ClientWidth(const QWidget* Control) { return ClientRect(Control).width(); }
int ClientHeight(const QWidget* Control) { return ClientRect(Control).height(); }

void SetClientWidth(QWidget* Control, int Value) {
  const QMargins m = Control->contentsMargins();
  Control->resize(Value + m.left() + m.right(), Control->height());
}

void SetClientHeight(QWidget* Control, int Value) {
  const QMargins m = Control->contentsMargins();
  Control->resize(Control->width(), Value + m.top() + m.bottom());
}

QPoint ClientOrigin(const QWidget* Control) { return Control->mapToGlobal(Control->pos()); }

QPoint ClientToScreen(const QWidget* Control, const QPoint& P) { return Control->mapToGlobal(P); }
QPoint ClientToScreen(const QWidget* Control, const QPointF& P) { return Control->mapToGlobal(P).toPoint(); }
QRect ClientToScreen(const QWidget* Control, const QRect& R) {
  // An integer QRect is built from inclusive corners, so the corner just past the end is mapped
  // and then pulled back by one. A 10 by 5 rectangle at 0, 0 maps the point 10, 5 and ends at
  // offset 9, 4, still 10 by 5.
  return QRect(ClientToScreen(Control, R.topLeft()), ClientToScreen(Control, QPoint(R.x() + R.width(), R.y() + R.height())) - QPoint(1, 1));
}
// A QRectF's bottom right is the true edge, so no one-pixel correction is needed. The corners are
// rounded separately: on a widget at a whole-pixel origin, edges 0.4 and 1.6 become 0 and 2, a
// width of 2.
QRect ClientToScreen(const QWidget* Control, const QRectF& R) {
  const QPoint a = ClientToScreen(Control, R.topLeft());
  const QPoint b = ClientToScreen(Control, R.bottomRight());
  return QRect(a, QSize(b.x() - a.x(), b.y() - a.y()));
}

QPoint ScreenToClient(const QWidget* Control, const QPoint& P) { return Control->mapFromGlobal(P); }
QPoint ScreenToClient(const QWidget* Control, const QPointF& P) { return Control->mapFromGlobal(P).toPoint(); }
QRect ScreenToClient(const QWidget* Control, const QRect& R) {
  return QRect(ScreenToClient(Control, R.topLeft()), ScreenToClient(Control, QPoint(R.x() + R.width(), R.y() + R.height())) - QPoint(1, 1));
}
QRect ScreenToClient(const QWidget* Control, const QRectF& R) {
  const QPoint a = ScreenToClient(Control, R.topLeft());
  const QPoint b = ScreenToClient(Control, R.bottomRight());
  return QRect(a, QSize(b.x() - a.x(), b.y() - a.y()));
}

int ControlCount(const QWidget* Control) {
  return int(Control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
}

// Stops both layout and painting until EnableAlign. Calls are not counted, so one EnableAlign ends
// any number of these.
void DisableAlign(QWidget* Control) {
  if (QLayout* layout = Control->layout()) layout->setEnabled(false);
  Control->setUpdatesEnabled(false);
}

void EnableAlign(QWidget* Control) {
  if (QLayout* layout = Control->layout()) {
    layout->setEnabled(true);
    // The layout is applied while painting is still off, so the controls are already in place when
    // updates resume.
    layout->activate();
  }
  Control->setUpdatesEnabled(true);
}

int64_t Perform(QObject* Object, uint32_t Msg, uint64_t WParam, int64_t LParam) {
  // The result starts at 0, which is also what a null Object returns.
  foundation::TMessage message{Msg, WParam, LParam, 0};
  if (Object) foundation::DispatchMessage(Object, message);
  return message.Result;
}

// The search includes Object itself. With TopMost it climbs past windows that have a parent, so a
// control in a dialog owned by the main form gives the main form; otherwise it stops at the
// dialog. An object that isn't a widget gives null.
QWidget* ParentForm(QObject* Object, bool TopMost) {
  auto* widget = qobject_cast<QWidget*>(Object);
  if (widget == nullptr) return nullptr;
  if (TopMost) {
    QWidget* top = widget;
    while (top->parentWidget()) top = top->parentWidget();
    return top->isWindow() ? top : nullptr;
  }
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (w->isWindow()) return w;
  return nullptr;
}

namespace {

bool IsTabStop(const QWidget* W) {
  // Visibility is judged relative to the window, so controls already count before the window is
  // shown.
  return (W->focusPolicy() & Qt::TabFocus) && W->isVisibleTo(W->window()) && W->isEnabled();
}

// Container's widgets in the window's tab order.
QList<QWidget*> TabList(QWidget* Container) {
  QList<QWidget*> list;
  QWidget* start = Container->window();
  QWidget* w = start;
  // The focus chain is a ring through the whole window: the walk ends on returning to the window
  // and keeps only descendants of Container.
  do {
    w = w->nextInFocusChain();
    if (w != Container && Container->isAncestorOf(w) && !list.contains(w)) list << w;
  } while (w != start);
  return list;
}

}  // namespace

QWidget* FindNextControl(QWidget* Container, QWidget* Current, bool GoForward, bool CheckTabStop, bool CheckParent) {
  if (Container == nullptr) return nullptr;
  const QList<QWidget*> list = TabList(Container);
  if (list.isEmpty()) return nullptr;
  qsizetype start = list.indexOf(Current);
  // An unknown or null Current starts one step outside the list. With four widgets, forward begins
  // at (3 + 1) % 4 = 0 and backward at (0 + 4 - 1) % 4 = 3.
  if (start < 0) start = GoForward ? list.size() - 1 : 0;
  qsizetype i = start;
  for (qsizetype step = 0; step < list.size(); ++step) {
    i = GoForward ? (i + 1) % list.size() : (i + list.size() - 1) % list.size();
    QWidget* w = list[i];
    if (CheckTabStop && !IsTabStop(w)) continue;
    if (CheckParent && w->parentWidget() != Container) continue;
    // Being back at Current means no other widget qualified, so the result is null rather than
    // Current.
    if (w == Current) break;
    return w;
  }
  return nullptr;
}

void SelectFirst(QWidget* Container) {
  const QList<QWidget*> list = TabList(Container);
  for (QWidget* w : list)
    if (IsTabStop(w)) {
      w->setFocus();
      return;
    }
  // With no tab stop at all, the first widget in the chain is asked to take the focus anyway.
  if (!list.isEmpty()) list.first()->setFocus();
}

void SelectNext(QWidget* Container, QWidget* Current, bool GoForward, bool CheckTabStop) {
  // Without the tab stop test the choice is limited to direct children of Container; with it,
  // widgets at any depth qualify.
  if (QWidget* next = FindNextControl(Container, Current, GoForward, CheckTabStop, !CheckTabStop)) next->setFocus();
}

bool Checked(const QAbstractButton* Button) { return Button->isChecked(); }
void SetChecked(QAbstractButton* Button, bool Value) { Button->setChecked(Value); }
// Changing the state this way doesn't emit clicked, unlike Click, so handlers bound to clicks
// don't run.
void Toggle(QAbstractButton* Button) { Button->setChecked(!Button->isChecked()); }
void Click(QAbstractButton* Button) { Button->click(); }

// The index counts only radio buttons that are direct children, in child order: a label followed
// by two radio buttons with the second checked gives 1. None checked gives -1.
int ItemIndex(const QWidget* Group) {
  int index = 0;
  for (const QObject* child : Group->children()) {
    const auto* radio = qobject_cast<const QRadioButton*>(child);
    if (radio == nullptr) continue;
    if (radio->isChecked()) return index;
    ++index;
  }
  return -1;
}

// A negative or too large Value leaves the current choice as it is; it doesn't clear the group.
void SetItemIndex(QWidget* Group, int Value) {
  if (Value < 0) return;
  int index = 0;
  for (QObject* child : Group->children()) {
    auto* radio = qobject_cast<QRadioButton*>(child);
    if (radio == nullptr) continue;
    if (index++ == Value) {
      radio->setChecked(true);
      return;
    }
  }
}

// Deletion waits for the event loop, so a form's own handler can call this and still return. The
// form must not also be held by a unique_ptr, which would delete it a second time.
void Release(QWidget* Form) { Form->deleteLater(); }

void AddItem(QListWidget* List, const QString& Text, QObject* Object) {
  // Constructing the item with List appends it and makes the list its owner; Object is only
  // pointed to and must outlive its use through the item.
  auto* item = new QListWidgetItem(Text, List);
  item->setData(Qt::UserRole, QVariant::fromValue(Object));
}

int SelCount(const QListWidget* List) { return int(List->selectedItems().size()); }
// Index must name an existing item, as item() gives null outside the range.
bool Selected(const QListWidget* List, int Index) { return List->item(Index)->isSelected(); }
void SetSelected(QListWidget* List, int Index, bool Value) { List->item(Index)->setSelected(Value); }

int TabsCount(const QTabBar* Tabs) { return Tabs->count(); }

int AddTab(QTabBar* Tabs, const QString& Caption, QObject* Object) {
  // addTab appends, so the count taken beforehand is the new tab's index: 0 on an empty bar.
  const int index = Tabs->count();
  Tabs->addTab(Caption);
  Tabs->setTabData(index, QVariant::fromValue(Object));
  return index;
}

void DeleteTab(QTabBar* Tabs, int Index) { Tabs->removeTab(Index); }
QObject* GetTabObject(const QTabBar* Tabs, int Index) { return Tabs->tabData(Index).value<QObject*>(); }
void SetTabObject(QTabBar* Tabs, int Index, QObject* Object) { Tabs->setTabData(Index, QVariant::fromValue(Object)); }
QString GetTabText(const QTabBar* Tabs, int Index) { return Tabs->tabText(Index); }
void SetTabText(QTabBar* Tabs, int Index, const QString& Text) { Tabs->setTabText(Index, Text); }

void DrawText(QPainter& Canvas, const QRect& Rect, const QString& Text, const QColor& Color, bool WordWrap,
              Qt::Alignment HorzAlign, Qt::Alignment VertAlign) {
  Canvas.save();
  Canvas.setOpacity(1.0);
  // A fixed direction keeps left and right alignment from being mirrored in a right-to-left
  // layout. Save and restore keep this and the other settings from reaching the caller's later
  // drawing.
  Canvas.setLayoutDirection(Qt::LeftToRight);
  Canvas.setPen(Color);
  int flags = int(HorzAlign & Qt::AlignHorizontal_Mask) | int(VertAlign & Qt::AlignVertical_Mask);
  if (WordWrap) flags |= Qt::TextWordWrap;
  Canvas.drawText(Rect, flags, Text);
  Canvas.restore();
}

void FillRect(QPainter& Canvas, const QRect& Rect) {
  Canvas.save();
  Canvas.setOpacity(1.0);
  Canvas.fillRect(Rect, Canvas.brush());
  Canvas.restore();
}

QPushButton* MakeDialogButton(QWidget* Owner, const QString& Name, const QString& Text, const QRect& Bounds) {
  auto* button = new QPushButton(Text, Owner);  // owned by Owner
  button->setObjectName(Name);
  button->setGeometry(Bounds);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
  // whichever had the focus.
  button->setAutoDefault(false);
  return button;
}

// Clicks go from the button to the action, and enabled and visible states come back from the
// action. The text is copied once, and the button keeps its initial state until the action first
// changes. Each connection names the other object as its context, so destroying either one drops
// both.
QAction* BindButtonAction(QObject* ActionOwner, const QString& Name, QPushButton* Button) {
  auto* action = new QAction(Button->text(), ActionOwner);  // owned by ActionOwner
  action->setObjectName(Name);
  QObject::connect(Button, &QPushButton::clicked, action, [action] {
    if (action->isEnabled()) action->trigger();
  });
  QObject::connect(action, &QAction::changed, Button, [action, Button] {
    Button->setEnabled(action->isEnabled());
    Button->setVisible(action->isVisible());
  });
  return action;
}

}  // namespace forms
