#include "controls/edit/edit_keys.h"

#include <QKeyEvent>

namespace controls::detail {

uint16_t VirtualKey(int QtKey) {
  switch (QtKey) {
    case Qt::Key_Backspace: return vkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vkReturn;
    case Qt::Key_Escape: return vkEscape;
    case Qt::Key_PageUp: return vkPrior;
    case Qt::Key_PageDown: return vkNext;
    case Qt::Key_End: return vkEnd;
    case Qt::Key_Home: return vkHome;
    case Qt::Key_Left: return vkLeft;
    case Qt::Key_Up: return vkUp;
    case Qt::Key_Right: return vkRight;
    case Qt::Key_Down: return vkDown;
    case Qt::Key_Delete: return vkDelete;
    default: break;
  }
  if ((QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z) || (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) ||
      QtKey == Qt::Key_Space)
    return uint16_t(QtKey);
  return 0;
}

TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers) {
  TShiftState shift;
  if (Modifiers & Qt::ShiftModifier) shift.Include(ssShift);
  if (Modifiers & Qt::AltModifier) shift.Include(ssAlt);
  if (Modifiers & Qt::ControlModifier) shift.Include(ssCtrl);
  return shift;
}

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
  if (text.size() != 1 || text[0].unicode() < 32 || text[0].unicode() == 127) return QChar();
  return text[0];
}

}  // namespace controls::detail
