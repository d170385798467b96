// The classic virtual-key numbers and shift states that the controls'
// older-style key events carry, read from Qt's key, mouse and wheel events,
// and the hot-key codes built on them (the key's number plus a bit for each
// of Shift, Ctrl and Alt) with their text form. One table holds every key:
// its number, its Qt key and its name, so that a key means one number and
// one text everywhere and the texts stored in profiles read back to the same
// code whatever Qt version wrote them.
#pragma once

#include "controls/tree/tree_types.h"

#include <QKeySequence>
#include <QString>
#include <Qt>
#include <cstdint>
#include <span>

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
  vkNumpad0 = 0x60,
  vkF1 = 112,
  vkF4 = 115,
};

// One key of the table. Name is empty for the modifier keys, which have no
// hot-key text of their own, and for the Qt keys that only stand in for
// another key's number (Backtab for Tab, Shift+1's "!" for the 1 key on the
// common layout); the first row of a number is the one it maps back to.
struct TVirtualKeyInfo {
  uint16_t Code;
  int QtKey;
  bool Keypad;
  const char* Name;
};
std::span<const TVirtualKeyInfo> VirtualKeyTable();

// Letters and digits keep their codes; keys without a number give 0 and
// travel by their character alone. The keypad's digits and operators get
// their own numbers only when the modifiers say the key came from it.
uint16_t VirtualKey(int QtKey);
uint16_t VirtualKey(int QtKey, Qt::KeyboardModifiers Modifiers);
// The Qt key of a number (0 for none); Keypad tells whether it is a key of
// the keypad, which Qt marks by a modifier.
int QtKeyOf(uint16_t VirtualKey, bool* Keypad = nullptr);
TShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton);

}  // namespace controls::detail

namespace controls {

// A hot key: the key's virtual number plus the modifier bits. Empty when 0,
// complete when the key part is not 0 (modifiers alone are incomplete).
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scKeyMask = 0x1FFF;

constexpr bool IsShortCutComplete(TShortCut Code) { return (Code & scKeyMask) != 0; }
TShortCut ShortCutOf(uint16_t Key, TShiftState Shift);
// The code of a Qt key with its modifiers; the modifier bits alone when the
// key has no number (a modifier key itself).
TShortCut ShortCutOfKey(int QtKey, Qt::KeyboardModifiers Modifiers);

// "Shift+", "Ctrl+", "Alt+" in that order, then the key's name; the
// modifier names alone for an incomplete code, empty for 0.
QString ShortCutToText(TShortCut Code);
// The reverse: modifier names in any order and letter case; 0 for a text
// that does not name a key of the table.
TShortCut TextToShortCut(const QString& Text);

// The code as a QAction hot key and back; an empty sequence for a code Qt
// cannot express, 0 for a sequence whose key has no number.
QKeySequence ShortCutToKeySequence(TShortCut Code);
TShortCut KeySequenceToShortCut(const QKeySequence& Sequence);

}  // namespace controls
