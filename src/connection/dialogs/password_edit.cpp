/*
 * Keeps a password field masked and offers an eye button that reveals the text while it is held.
 * The control passes text changes, focus moves and Enter to its model; the model sets the echo
 * mode and calls back into the same control to show or hide the button. Whether the eye is
 * withheld lives in the model, and what is on screen lives in the control. Code that replaces or
 * shortens the text wipes the old buffer first, and the wipe has to come before the field lets go
 * of that buffer.
 */
#include "connection/dialogs/password_edit.h"

#include "connection/dialogs/secret_text.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>

namespace connection {
namespace {

constexpr int kButtonWidth = 22;

// An open eye, drawn rather than shipped as a picture.
QIcon EyeIcon() {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(64, 64, 64), 1.2));
  QPainterPath lids;
  lids.moveTo(1, 8);
  lids.quadTo(8, 1, 15, 8);
  lids.quadTo(8, 15, 1, 8);
  painter.drawPath(lids);
  painter.setBrush(QColor(64, 64, 64));
  painter.drawEllipse(QPointF(8, 8), 2.5, 2.5);
  return QIcon(picture);
}

}  // namespace

// ---------------------------------------------------------------------------
// TPasswordEditModel

void TPasswordEditModel::HidePassword() {
  // An empty field has nothing to protect, so leaving it empty keeps the eye allowed, while
  // leaving it with "abc" withholds the eye.
  fDisableEye = !fOwner->text().isEmpty();
  fOwner->setEchoMode(QLineEdit::Password);
  UpdateButton();
}

void TPasswordEditModel::ProcessChanging() {
  // Only an empty text lifts the ban: cutting "abc" to "ab" leaves the eye withheld.
  if (fOwner->text().isEmpty()) {
    fDisableEye = false;
    fOwner->setEchoMode(QLineEdit::Password);
  }
  UpdateButton();
}

void TPasswordEditModel::UpdateButton() {
  // Looked up on first use and then kept. The cast goes sideways from the line edit to another
  // base of the same object; an owner without that interface gives null and the call does nothing.
  if (fButtonedEdit == nullptr) fButtonedEdit = dynamic_cast<IZarelButtonedEdit*>(fOwner);
  if (fButtonedEdit == nullptr) return;
  fButtonedEdit->SetButtonVisible(!fDisableEye && fOwner->hasFocus() && !fOwner->text().isEmpty());
}

// ---------------------------------------------------------------------------
// TCustomZarelPaswordEdit

TCustomZarelPaswordEdit::TCustomZarelPaswordEdit(QWidget* Parent)
    : QLineEdit(Parent), fModel(this), fButton(new QToolButton(this)) {
  fButton->setObjectName(QStringLiteral("EyeButton"));
  fButton->setIcon(EyeIcon());
  fButton->setCursor(Qt::ArrowCursor);
  // If the button took the focus, pressing it would send the field a focus-out, which masks the
  // text and withdraws the button.
  fButton->setFocusPolicy(Qt::NoFocus);
  fButton->setAutoRaise(true);
  fButton->hide();
  connect(fButton, &QToolButton::pressed, this, [this] { setEchoMode(QLineEdit::Normal); });
  connect(fButton, &QToolButton::released, this, [this] { setEchoMode(QLineEdit::Password); });
  setEchoMode(QLineEdit::Password);
  connect(this, &QLineEdit::textChanged, this, [this] { fModel.ProcessChanging(); });
  connect(this, &QLineEdit::returnPressed, this, [this] { fModel.HidePassword(); });
  PlaceButton();
}

TCustomZarelPaswordEdit::~TCustomZarelPaswordEdit() {
  // No model reactions while the field is being taken apart.
  blockSignals(true);
  // The line edit base is destroyed after this body, so its buffer can still be reached here.
  ClearSecret();
}

// isHidden() reports the button's own setting; isVisible() would also be false while the dialog
// itself is not shown.
bool TCustomZarelPaswordEdit::ButtonVisible() const { return !fButton->isHidden(); }

void TCustomZarelPaswordEdit::SetButtonVisible(bool Value) {
  if (Value == ButtonVisible()) return;
  // setDown() does not emit released, so the masking that signal would bring is done here.
  if (!Value && fButton->isDown()) {
    fButton->setDown(false);
    setEchoMode(QLineEdit::Password);
  }
  fButton->setVisible(Value);
  // Keeps the text from running underneath the button.
  setTextMargins(0, 0, Value ? kButtonWidth : 0, 0);
}

void TCustomZarelPaswordEdit::ClearSecret() {
  // text() shares the field's own buffer, so the wipe reaches the field's copy.
  QString secret = text();
  // Afterwards the field still holds as many zero characters as before; clear() removes them and,
  // through textChanged, lets the model allow the eye again.
  WipeText(secret);
  clear();
}

// Value must not share the field's own buffer, as a copy from text() does, because the wipe comes
// before the copying.
void TCustomZarelPaswordEdit::SetSecretText(const QString& Value) {
  ClearSecret();
  // A copy of exactly the length the field keeps: the field then shares it
  // and never makes (and frees) a shorter copy of its own.
  setText(QString(Value.constData(), qMin(Value.size(), qsizetype(maxLength()))));
}

void TCustomZarelPaswordEdit::SetMaxLength(int Value) {
  if (text().size() > Value) {
    // A separate copy, taken before the wipe: with 10 characters and a limit of 6 it holds the
    // first 6.
    const QString kept(text().constData(), Value);
    ClearSecret();
    setMaxLength(Value);
    setText(kept);
    return;
  }
  setMaxLength(Value);
}

QMenu* TCustomZarelPaswordEdit::CreateContextMenu() {
  // The line edit's own commands, built here so that Paste can be told apart
  // whatever the language and platform; the texts are Qt's own translations.
  auto* menu = new QMenu(this);
  const auto add = [this, menu](const char* Name, const char* Text, QKeySequence::StandardKey Key, bool Enabled,
                                auto Command) {
    QString text = QCoreApplication::translate("QLineEdit", Text);
    const QString keys = QKeySequence(Key).toString(QKeySequence::NativeText);
    // The part after the tab is only shown in the menu's shortcut column; it binds no key.
    if (!keys.isEmpty()) text += u'\t' + keys;
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(Name));
    action->setEnabled(Enabled);
    connect(action, &QAction::triggered, this, Command);
  };
  const bool editable = !isReadOnly();
  const bool selected = hasSelectedText();
  const bool revealed = echoMode() == QLineEdit::Normal;
  add("edit-undo", "&Undo", QKeySequence::Undo, editable && isUndoAvailable(), [this] { undo(); });
  add("edit-redo", "&Redo", QKeySequence::Redo, editable && isRedoAvailable(), [this] { redo(); });
  menu->addSeparator();
  add("edit-cut", "Cu&t", QKeySequence::Cut, editable && selected && revealed, [this] { cut(); });
  add("edit-copy", "&Copy", QKeySequence::Copy, selected && revealed, [this] { copy(); });
  add("edit-paste", "&Paste", QKeySequence::Paste, editable && !QGuiApplication::clipboard()->text().isEmpty(),
      [this] { fModel.HidePassword(); });
  add("edit-delete", "Delete", QKeySequence::UnknownKey, editable && selected, [this] { del(); });
  menu->addSeparator();
  add("select-all", "Select All", QKeySequence::SelectAll, !text().isEmpty() && selectedText() != text(),
      [this] { selectAll(); });
  return menu;
}

void TCustomZarelPaswordEdit::focusInEvent(QFocusEvent* Event) {
  QLineEdit::focusInEvent(Event);
  fModel.UpdateButton();
}

void TCustomZarelPaswordEdit::focusOutEvent(QFocusEvent* Event) {
  QLineEdit::focusOutEvent(Event);
  // The field's own context menu takes the focus for a moment; the user has
  // not left the field.
  if (Event->reason() != Qt::PopupFocusReason) fModel.HidePassword();
}

void TCustomZarelPaswordEdit::contextMenuEvent(QContextMenuEvent* Event) {
  QMenu* menu = CreateContextMenu();
  // popup() returns at once, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(Event->globalPos());
}

void TCustomZarelPaswordEdit::resizeEvent(QResizeEvent* Event) {
  QLineEdit::resizeEvent(Event);
  PlaceButton();
}

void TCustomZarelPaswordEdit::PlaceButton() {
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  // At 200 by 24 with a frame of 2 the button starts at x = 200 - 2 - 22 = 176 and is 20 high;
  // qMax keeps a very low field from giving a negative height.
  fButton->setGeometry(width() - frame - kButtonWidth, frame, kButtonWidth, qMax(0, height() - 2 * frame));
}

}  // namespace connection
