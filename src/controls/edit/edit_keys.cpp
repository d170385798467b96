/*
 * Reduces a Qt key press to the one character it types, ruling out steering keys by key code, then
 * shortcuts by modifier, then whatever the event's text cannot supply.
 */
#include "controls/edit/edit_keys.h"

#include <QKeyEvent>

namespace controls::detail {

QChar TypedChar(const QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Delete: return QChar();
    default: break;
  }
  if (Event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) return QChar();
  const QString text = Event->text();
  // Text of several units, such as a surrogate pair, gives no character.
  if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() == 127) return QChar();
  return text[0];
}

}  // namespace controls::detail
