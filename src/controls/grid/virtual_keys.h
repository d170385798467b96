// The classic virtual-key numbers and shift states that the controls'
// older-style key events carry, read from Qt's key, mouse and wheel events.
// Shared by the grid and the edit controls so that a key means one number
// everywhere.
#pragma once

#include "controls/tree/tree_types.h"

#include <Qt>
#include <cstdint>

namespace controls::detail {

enum : uint16_t {
  vkBack = 8,
  vkTab = 9,
  vkReturn = 13,
  vkShift = 16,
  vkControl = 17,
  vkMenu = 18,
  vkEscape = 27,
  vkSpace = 32,
  vkPrior = 33,
  vkNext = 34,
  vkEnd = 35,
  vkHome = 36,
  vkLeft = 37,
  vkUp = 38,
  vkRight = 39,
  vkDown = 40,
  vkInsert = 45,
  vkDelete = 46,
  vkF1 = 112,
};

// Letters and digits keep their codes; keys without a number give 0 and
// travel by their character alone.
uint16_t VirtualKey(int QtKey);
TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton);

}  // namespace controls::detail
