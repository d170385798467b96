// The small vocabulary of control operations the windows are written in,
// over Qt's widgets: captions, positions and client sizes (padding is the
// widget's contents margins), screen conversions, tab order, check boxes and
// radio groups, lists, tab bars, and text drawing. None of the caption
// helpers translates, splits or escapes text. User-interface thread only.
#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <cstdint>

class QAbstractButton;
class QAction;
class QListWidget;
class QObject;
class QPainter;
class QPushButton;
class QTabBar;
class QWidget;

namespace forms {

// The text of a label, button, edit, group box or memo, else of a window's
// title, else the "text" property; written back the same way.
QString Caption(const QWidget* Control);
void SetCaption(QWidget* Control, const QString& Value);

int Left(const QWidget* Control);
int Top(const QWidget* Control);
void SetLeft(QWidget* Control, int Value);
void SetTop(QWidget* Control, int Value);
// The local rectangle less the padding: right and bottom shrink by the
// padding of both sides.
QRect ClientRect(const QWidget* Control);
int ClientWidth(const QWidget* Control);
int ClientHeight(const QWidget* Control);
// The width / height that gives this client size with the padding.
void SetClientWidth(QWidget* Control, int Value);
void SetClientHeight(QWidget* Control, int Value);
// The control's position taken as a point of its own coordinates, on the screen.
QPoint ClientOrigin(const QWidget* Control);
QPoint ClientToScreen(const QWidget* Control, const QPoint& P);
QPoint ClientToScreen(const QWidget* Control, const QPointF& P);
QRect ClientToScreen(const QWidget* Control, const QRect& R);
QRect ClientToScreen(const QWidget* Control, const QRectF& R);
QPoint ScreenToClient(const QWidget* Control, const QPoint& P);
QPoint ScreenToClient(const QWidget* Control, const QPointF& P);
QRect ScreenToClient(const QWidget* Control, const QRect& R);
QRect ScreenToClient(const QWidget* Control, const QRectF& R);
// Child widgets.
int ControlCount(const QWidget* Control);
// Bracket a series of changes: layout and painting wait until the end.
void DisableAlign(QWidget* Control);
void EnableAlign(QWidget* Control);

// Delivers a message at once; the handler's result, 0 without an object.
int64_t Perform(QObject* Object, uint32_t Msg, uint64_t WParam, int64_t LParam);
// Without TopMost: the object when it is a form, else its nearest form; with
// TopMost: its outermost parent when that is a form.
QWidget* ParentForm(QObject* Object, bool TopMost);
// The next widget after Current in Container's tab order (cyclic); with
// CheckTabStop only visible, enabled tab stops; with CheckParent only direct
// children of Container. None when there is none.
QWidget* FindNextControl(QWidget* Container, QWidget* Current, bool GoForward, bool CheckTabStop, bool CheckParent);
// Focuses Container's first tab stop, else its first widget in tab order.
void SelectFirst(QWidget* Container);
void SelectNext(QWidget* Container, QWidget* Current, bool GoForward, bool CheckTabStop);

bool Checked(const QAbstractButton* Button);
// A plain assignment: the toggled signal fires as for any change.
void SetChecked(QAbstractButton* Button, bool Value);
void Toggle(QAbstractButton* Button);
// As the user would: the click signal and the modal result.
void Click(QAbstractButton* Button);
// The position of the checked radio button among Group's direct children
// that are radio buttons; -1 when none is checked.
int ItemIndex(const QWidget* Group);
// Checks the radio button at that position; nothing for a negative value.
void SetItemIndex(QWidget* Group, int Value);

// The toolkit's deferred freeing of a form.
void Release(QWidget* Form);

void AddItem(QListWidget* List, const QString& Text, QObject* Object);
int SelCount(const QListWidget* List);
bool Selected(const QListWidget* List, int Index);
void SetSelected(QListWidget* List, int Index, bool Value);

int TabsCount(const QTabBar* Tabs);
// The new tab's index: the count before adding.
int AddTab(QTabBar* Tabs, const QString& Caption, QObject* Object);
void DeleteTab(QTabBar* Tabs, int Index);
QObject* GetTabObject(const QTabBar* Tabs, int Index);
void SetTabObject(QTabBar* Tabs, int Index, QObject* Object);
QString GetTabText(const QTabBar* Tabs, int Index);
void SetTabText(QTabBar* Tabs, int Index, const QString& Text);

// A dialog's push button on Owner: named, placed, never a default button by focus.
QPushButton* MakeDialogButton(QWidget* Owner, const QString& Name, const QString& Text, const QRect& Bounds);
// A new action of ActionOwner, named and captioned like the button, that the
// button runs while the action is enabled; the action's enabled and visible
// state show on the button.
QAction* BindButtonAction(QObject* ActionOwner, const QString& Name, QPushButton* Button);

// Draws Text laid out in Rect with the painter's font and the colour, fully
// opaque, left to right.
void DrawText(QPainter& Canvas, const QRect& Rect, const QString& Text, const QColor& Color, bool WordWrap,
              Qt::Alignment HorzAlign, Qt::Alignment VertAlign);
// Fills the rectangle with the painter's brush, fully opaque.
void FillRect(QPainter& Canvas, const QRect& Rect);

}  // namespace forms
