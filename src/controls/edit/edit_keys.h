// The classic virtual-key numbers and shift states that the edit controls'
// older-style key events carry, read from Qt's key and mouse events.
#pragma once

#include "controls/tree/tree_types.h"

#include <QChar>
#include <Qt>
#include <cstdint>

class QKeyEvent;

namespace controls::detail {

enum : uint16_t {
  vkBack = 8,
  vkTab = 9,
  vkReturn = 13,
  vkEscape = 27,
  vkPrior = 33,
  vkNext = 34,
  vkEnd = 35,
  vkHome = 36,
  vkLeft = 37,
  vkUp = 38,
  vkRight = 39,
  vkDown = 40,
  vkDelete = 46,
};

uint16_t VirtualKey(int QtKey);
TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers);
// The character a key types: none for shortcuts (Ctrl or Meta held) and for
// the keys that steer rather than type (Return, Tab, Escape, Delete);
// Backspace is character 8.
QChar TypedChar(const QKeyEvent* Event);

}  // namespace controls::detail
