// The character a key types, as the edit controls' older-style key events
// carry it; the key numbers and shift states are the grid's, shared.
#pragma once

#include "controls/grid/virtual_keys.h"

#include <QChar>

class QKeyEvent;

namespace controls::detail {

// The character a key types: none for shortcuts (Ctrl or Meta held) and for
// the keys that steer rather than type (Return, Tab, Escape, Delete);
// Backspace is character 8.
QChar TypedChar(const QKeyEvent* Event);

}  // namespace controls::detail
